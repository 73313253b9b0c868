// The spin button (WC_SPINBUTTON) as the rest of the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::spinbutton
{

// Registers WC_SPINBUTTON; false when it could not be.
bool RegisterClass();

} // namespace pm::spinbutton
