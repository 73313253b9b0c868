// The container (WC_CONTAINER) as the rest of the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::container
{

// Registers WC_CONTAINER; false when it could not be.
bool RegisterClass();

} // namespace pm::container
