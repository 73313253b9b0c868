// Drag and drop between the desktop and the native windows of the GTK driver:
// files as text/uri-list, both ways.
#pragma once

#include "driver/Driver.h"

namespace platform::driver::gtk
{

// On the GTK thread, once the native window of hwndTop exists: its surface
// takes drops of files. What is dragged over it goes to the drag manager
// (drg/Desktop.h), whose answers set the desktop's drag status and finish
// the drop.
void AcceptDrops(HWND hwndTop);

// From any thread (Driver::StartDrag): starts the desktop's drag of the files
// from the surface of hwndTop; done is called once, on the GTK thread, when
// the drag ends (at once with no drop when the window has no surface).
void StartDragOnGtk(HWND hwndTop, const OutgoingDrag& drag, std::function<void(DragOutcome)> done);

} // namespace platform::driver::gtk
