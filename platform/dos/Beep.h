// Where DosBeep's sound goes. There is no sound device here: the display
// driver that can make a sound sets a handler; without one a beep is silent.
#pragma once

#include "platform/types.h"

using BeepHandler = void (*)(ULONG frequency, ULONG duration);

// Null makes beeps silent again. Any thread may beep while it is set.
void SetBeepHandler(BeepHandler handler);
