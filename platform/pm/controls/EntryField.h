// The entry field (WC_ENTRYFIELD) as the rest of the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::entryfield
{

// Registers WC_ENTRYFIELD; false when it could not be.
bool RegisterClass();

} // namespace pm::entryfield
