// The notebook (WC_NOTEBOOK) as the rest of the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::notebook
{

// Registers WC_NOTEBOOK; false when it could not be.
bool RegisterClass();

} // namespace pm::notebook
