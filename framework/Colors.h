// The colours the framework's own painting uses: a colour from a window's
// presentation parameters or a default, the dialog background, and the
// presentation parameters of a creation structure put on a window.
#pragma once

#include "platform/win.h"

// The RGB value of the window's presentation parameter attribute1 (an RGB
// value) or attribute2 (a colour index), through the owner chain; when
// neither is set, the RGB value of the default colour (a system colour, a
// colour index or an RGB value).
LONG QueryColor(HWND hwnd, ULONG attribute1, ULONG attribute2, LONG defaultColor);

// Switches the presentation space to RGB colours and fills the window with
// its background colour, the dialog background when it has none.
void FillBackground(HWND hwnd, HPS hps);

// Sets each entry of a presentation-parameter block on the window: a 32-bit
// byte count of the entries, then entries of 32-bit id, 32-bit value length
// and the value. An entry that runs past the byte count ends the block.
void ApplyPresParams(HWND hwnd, const void* presParams);
