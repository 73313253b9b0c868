// The system pointers and bitmaps, and the screen presentation spaces, as
// the rest of the platform sees them.
#pragma once

#include "platform/win.h"

namespace platform::gpi
{

// Whether the handle is one of the shared system pointers, which are never
// freed.
bool IsSharedSystemPointer(HPOINTER hptr);

// The name of the desktop's own cursor that shows a system pointer (its
// Pointer::systemId), as the freedesktop cursor themes name them; null for
// the ones the desktop has no cursor for (the icons), which show as their
// pictures.
const char* SystemCursorName(LONG systemId);

// Frees a presentation space made by WinGetScreenPS; false for any other.
bool ReleaseScreenPS(HPS hps);

} // namespace platform::gpi
