// The static control (WC_STATIC): texts, group boxes, images, rectangles and frames as the rest of
// the window system knows it.
#pragma once

#include "platform/win.h"

namespace pm::statics
{

// Registers WC_STATIC; false when it could not be.
bool RegisterClass();

} // namespace pm::statics
