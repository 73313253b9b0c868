// PNG snapshots of drawing surfaces, for tests and diagnostics.
#pragma once

#include "gpi/Surface.h"

namespace platform::gpi
{

// Write the surface (device pixels) as a PNG file; false on any failure.
bool SavePng(const Surface& surface, const char* path);
bool SavePng(HPS hps, const char* path);
bool SaveBitmapPng(HBITMAP hbm, const char* path);

} // namespace platform::gpi
