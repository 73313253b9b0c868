// What the painting part of the window manager offers the rest of the
// platform: the backing surfaces of the top-level windows and the news of
// their changes, for the driver that shows them and the test kit that saves
// them.
#pragma once

#include "platform/win.h"

#include <memory>
#include <optional>

namespace platform::gpi
{
class Surface;
}

namespace pm
{

// Told, on the thread that drew, which part of a top-level window's surface
// (its coordinates) was drawn when a presentation space of it is released.
using SurfaceChanged = void (*)(HWND hwndTop, const RECTL& changed);
void SetSurfaceChanged(SurfaceChanged notify);

// The backing surface of a top-level window; null before it was first drawn.
std::shared_ptr<platform::gpi::Surface> BackingSurface(HWND hwndTop);

// The premultiplied 0xAARRGGBB value of a logical pixel of a top-level
// window's backing surface; none without a surface or outside it.
std::optional<ULONG> BackingPixel(HWND hwndTop, LONG x, LONG y);

// WM_PAINT's default: the update area is drawn as it is and becomes valid.
void PaintByDefault(HWND hwnd);

struct Queue;
// Whether a window of the queue has an update area, due now or later.
bool PaintPending(const Queue& queue);

} // namespace pm
