// The combination box (WC_COMBOBOX) as the rest of the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::combobox
{

// Registers WC_COMBOBOX; false when it could not be.
bool RegisterClass();

} // namespace pm::combobox
