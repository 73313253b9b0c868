// The list box (WC_LISTBOX) as the rest of the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::listbox
{

// Registers WC_LISTBOX; false when it could not be.
bool RegisterClass();

} // namespace pm::listbox
