// The look the built-in controls share: their colours and font (the
// presentation parameters of the window and its owners, else the system's),
// and the drawing of button faces and focus frames. Everything is drawn in
// logical pixels, so one look serves every display scale.
#pragma once

#include "platform/win.h"

namespace pm::look
{

// The font of controls that name none of their own.
inline constexpr PCSZ kSystemFont = "8.Helv";

// The RGB value of a colour presentation parameter (idColor as RGB, idIndex
// as a colour index), looked up through the owner chain unless inherit is
// false; the system colour sysColor when none is set.
LONG PresColor(HWND hwnd, ULONG idColor, ULONG idIndex, LONG sysColor, bool inherit = true);

// a and b mixed: percentB of b, the rest of a (RGB values).
LONG Mix(LONG a, LONG b, int percentB);

// Puts the presentation space into RGB mode and selects the window's font
// (PP_FONTNAMESIZE through the owner chain, else the system font).
void PrepareSpace(HPS hps, HWND hwnd);

struct ButtonColors
{
    LONG text = 0;         // PP_FOREGROUNDCOLOR
    LONG disabledText = 0; // PP_DISABLEDFOREGROUNDCOLOR
    LONG face = 0;         // the button's own PP_BACKGROUNDCOLOR
    LONG around = 0;       // what the button stands on: PP_BACKGROUNDCOLOR through the owners
    LONG border = 0;       // PP_BORDERCOLOR
    LONG defaultBorder = 0;
};
ButtonColors ButtonColorsOf(HWND hwnd);

struct FaceState
{
    bool pressed = false;
    bool isDefault = false;
    bool disabled = false;
};

// The face and border of a push button filling rect; the answer is the
// rectangle for the content, already moved when the face is pressed.
RECTL DrawButtonFace(HPS hps, const RECTL& rect, const ButtonColors& colors, FaceState state);

// The dotted frame of the focus just inside rect.
void DrawFocusFrame(HPS hps, const RECTL& rect, LONG color);

// Whether character is the mnemonic of hwnd's window text, the character
// after its first single "~" ("~~" stands for a "~"), in any case.
bool MatchesMnemonic(HWND hwnd, USHORT character);

} // namespace pm::look
