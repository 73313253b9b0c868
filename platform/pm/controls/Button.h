// The button class (WC_BUTTON) as the rest of the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::button
{

// Registers WC_BUTTON; false when it could not be.
bool RegisterClass();

} // namespace pm::button
