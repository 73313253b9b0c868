// The scroll bar (WC_SCROLLBAR) as the rest of the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::scrollbar
{

// The breadth of the scroll bars that controls put beside their contents
// (logical pixels).
inline constexpr LONG kBreadth = 16;

// Registers WC_SCROLLBAR; false when it could not be.
bool RegisterClass();

} // namespace pm::scrollbar
