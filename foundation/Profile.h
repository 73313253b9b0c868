// Values kept in profiles under an application and a key, in two formats:
// a block (element size x element count bytes, copied as they lie in memory)
// and a string list (each text with its zero byte, nothing after the last).
#pragma once

#include "foundation/String.h"
#include "platform/types.h"

// Results are 0 for success and -1 for failure unless said otherwise. A null
// application or key name, an absent pointer and a size or count below 1 are
// refused without touching the profile or the caller's memory.

// A null String in the list is written as the empty text.
LONG ProfileWriteStrings(HINI hini, const String& application, const String& key,
                         const String* list, LONG count);
// Fills the list from the start until the stored texts run out or an empty
// text ends them; the Strings after that keep their values.
LONG ProfileReadStrings(HINI hini, const String& application, const String& key, String* list,
                        LONG count);

LONG ProfileWriteBlock(HINI hini, const String& application, const String& key, const void* data,
                       LONG size, LONG count);
// Copies only a stored value of exactly size x count bytes.
LONG ProfileReadBlock(HINI hini, const String& application, const String& key, void* destination,
                      LONG size, LONG count);

// The stored length in bytes; 0 when the key does not exist.
LONG ProfileValueSize(HINI hini, const String& application, const String& key);
LONG ProfileDeleteKey(HINI hini, const String& application, const String& key);
LONG ProfileDeleteApp(HINI hini, const String& application);

// The names separated by TABs, in the profile's order; null when there are
// none or the query fails.
String ProfileKeyList(HINI hini, const String& application);
String ProfileAppList(HINI hini);

// The files of the user and system profiles; null when the query fails.
String UserProfileName();
String SystemProfileName();
// Makes the file the user profile; the system profile stays.
LONG ProfileReset(const String& path);

// A handle for the profile in the file (made when missing), 0 on failure.
HINI ProfileOpen(const String& path);
// Non-zero when the handle was open.
LONG ProfileClose(HINI hini);
