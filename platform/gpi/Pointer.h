// Pointers and icons: one picture at several sizes, with a hot spot.
#pragma once

#include "gpi/Surface.h"
#include "platform/resfmt.h"

#include <memory>
#include <vector>

namespace platform::gpi
{

struct PointerPicture
{
    std::shared_ptr<Surface> image; // device pixels of the picture at scale 1
    POINTL hotspot;                 // from the lower left, in the image's pixels
};

struct Pointer
{
    std::vector<PointerPicture> pictures; // by size, smallest first
    // The SPTR_* id of a system pointer and of its copies, 0 for any other
    // pointer. The desktop driver shows a system pointer as the desktop's own
    // cursor of the same meaning where there is one (SystemCursorName in
    // gpi/SystemPointers.h: arrow "default", text "text", wait "wait", the
    // size arrows "nwse-resize" and the like, hand "pointer"), and every other
    // pointer as its pictures.
    LONG systemId = 0;
};

// The pointer kept under a new handle; 0 when there are no pictures.
HPOINTER CreatePointer(std::vector<PointerPicture> pictures, LONG systemId = 0);
// The pointer made from a resource's images (res::ParsePointer); 0 when the
// images are damaged.
HPOINTER CreatePointer(const std::vector<res::PointerImage>& images);
// The pointer resource id of a module (0: the executable); 0 when it is
// missing or damaged. This is what WinLoadPointer loads.
HPOINTER LoadPointer(HMODULE hmod, ULONG id);
std::shared_ptr<const Pointer> FindPointer(HPOINTER hptr);

// The picture to draw at `side` device pixels: the smallest at least that
// large, else the largest.
const PointerPicture& BestPicture(const Pointer& pointer, int side);

// The hot spot in logical pixels of a pointer drawn `side` logical pixels wide.
POINTL HotSpot(const Pointer& pointer, LONG side, int scale);

} // namespace platform::gpi
