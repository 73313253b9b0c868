// Moments as a number of days, and their calendar fields.
#pragma once

#include "foundation/String.h"
#include "platform/types.h"

// Days since 31 December 1900 (day 0; 1 January 1901 is day 1), the fraction being the time since
// midnight. Local time, no zone. Dates up to 2 September 1752 are Julian, from 14 September 1752
// Gregorian. The same fields composed the same way give the same bits, so values compare with
// == < >.
using TimeValue = double;

// The current local date and time, to the hundredth of a second.
TimeValue TimeNow();

// No field is checked or normalised. Year 0 counts as 1 BC (year -1). Composing year, month and day
// 0 gives one fixed day part, so values made from a time of day alone compare by that time.
TimeValue TimeCompose(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second,
                      SHORT millisecond);

// The fields read half a millisecond late, so a value a hair below midnight counts as the next day.
// A value that is not finite reads as 0 in every field.
SHORT TimeYear(TimeValue t);
SHORT TimeMonth(TimeValue t);
SHORT TimeDay(TimeValue t);
SHORT TimeHour(TimeValue t);
SHORT TimeMinute(TimeValue t);

// "/" and ":"; a String without text when out of memory.
String DateSeparator();
String TimeSeparator();
