// The animated picture button GUIPICBUTTON: one image out of a list of frames
// (pointers, icons or bitmaps), optionally with a text, inside an optional
// border and bevel; a push button, check box, multi-state button, radio
// button, passive animation or animated push button by its type (PBS_*), and
// stepping through its frames on a timer. Its look, animation and frames come
// from the control data (PicButtonCtlData) and the numbered properties below.
#pragma once

#include "framework/ControlData.h"
#include "framework/FrameworkMessages.h"
#include "framework/Graphic.h"
#include "platform/win.h"

#include <string>
#include <vector>

inline constexpr PCSZ kPicButtonClass = "GUIPICBUTTON";
inline constexpr PCSZ kPicButtonTypeName = "Animated Button";

// Window words: the pointer to the control's PicButtonData at offset 0
// (pointer-sized), then the framework window data from kPicButtonDataIndex.
inline constexpr LONG kPicButtonDataWord = 0;
inline constexpr USHORT kPicButtonDataIndex = 8;
inline constexpr ULONG kPicButtonWindowWords = kPicButtonDataIndex + kFrameworkDataSize;

// The animation timer.
inline constexpr ULONG kPicButtonTimer = 1;

// Frame messages. mp1 is the frame index.
// mp2 a const GraphicRef* (null: no image); the frame takes a reference of
// its own. An index at or beyond the frame count first adds frames.
inline constexpr ULONG WM_GUISETFRAMEIMAGE = 0x100A;
// Answers a new GraphicRef* the caller deletes; null beyond the last frame.
inline constexpr ULONG WM_GUIQUERYFRAMEIMAGE = 0x100B;
// mp2 the frame flags (PFF_*, 16 bits).
inline constexpr ULONG WM_GUISETFRAMEFLAGS = 0x100C;
inline constexpr ULONG WM_GUIQUERYFRAMEFLAGS = 0x100D;

// Notification codes of WM_CONTROL to the owner (mp1 = id, code).
inline constexpr USHORT PBN_CLICKED = 1;     // posted
inline constexpr USHORT PBN_TICK = 2;        // posted, passive animations only
inline constexpr USHORT PBN_STOPFRAME = 3;   // posted
inline constexpr USHORT PBN_MOUSEMOVE = 4;   // sent
inline constexpr USHORT PBN_BUTTON2DOWN = 5; // sent, mp2 the mouse message's mp1
inline constexpr USHORT PBN_BUTTON2UP = 6;   // sent, mp2 the mouse message's mp1

// Properties of the class.
inline constexpr USHORT PROP_PB_LINETYPE = 15;    // a LINETYPE_ value
inline constexpr USHORT PROP_PB_BORDERWIDTH = 16; // pixels
inline constexpr USHORT PROP_PB_BEVELDEPTH = 17;  // pixels, negative: sunken
inline constexpr USHORT PROP_PB_PATTERN = 18;     // a PATSYM_ value
inline constexpr USHORT PROP_PB_KEPT19 = 19;      // kept values, no effect on drawing
inline constexpr USHORT PROP_PB_KEPT20 = 20;
inline constexpr USHORT PROP_PB_INTERVAL = 21;   // milliseconds; 0 stops the animation
inline constexpr USHORT PROP_PB_FRAMECOUNT = 22; // get only
inline constexpr USHORT PROP_PB_KEPT23 = 23;
inline constexpr USHORT PROP_PB_KEPT24 = 24;
inline constexpr USHORT PROP_PB_CURRENTFRAME = 26;
inline constexpr USHORT PROP_PB_OFFSETX = 27; // the image's offset in its rectangle
inline constexpr USHORT PROP_PB_OFFSETY = 28;
inline constexpr USHORT PROP_PB_STOPFRAMES = 29; // get only
inline constexpr USHORT PROP_PB_POSITION = 30;   // the check state, or the stop frames passed

// Elements offered to the owner with WM_DRAWITEM (idItem) by PBS_OWNERDRAW.
inline constexpr LONG PBE_OUTERFRAME = 1;
inline constexpr LONG PBE_BORDER = 2;
inline constexpr LONG PBE_BEVEL = 3;
inline constexpr LONG PBE_IMAGE = 4;
inline constexpr LONG PBE_TEXT = 5;
inline constexpr LONG PBE_CONTENT = 6;
inline constexpr LONG PBE_FOCUS = 7;

// Button state word.
inline constexpr ULONG PBST_UP = 0x0002;
inline constexpr ULONG PBST_DOWN = 0x0004;
inline constexpr ULONG PBST_CLICKPENDING = 0x0008;
inline constexpr ULONG PBST_PRESSPENDING = 0x0010;
inline constexpr ULONG PBST_RELEASEPENDING = 0x0020;
inline constexpr ULONG PBST_CAPTURED = 0x1000;

struct PicFrame
{
    ULONG flags = 0; // PFF_*
    GraphicRef image;
    ULONG drawOptions = 0; // DP_* for pointers, DBM_* for bitmaps
    LONG width = 0;
    LONG height = 0;
};

struct PicButtonData
{
    ULONG type = 0;   // PBS_TYPEMASK of the style
    std::string text; // the window text; empty: none
    USHORT lineTypeIndex = 0;
    LONG borderWidth = 0;
    LONG bevelDepth = 0;
    USHORT patternIndex = 0;
    LONG kept19 = 0;
    LONG kept20 = 0;
    LONG kept23 = 0;
    LONG kept24 = 0;
    LONG offsetX = 0;
    LONG offsetY = 0;
    ULONG interval = 0; // milliseconds

    LONG stopFrames = 0; // frames with PFF_STOPFRAME from the first frame on
    LONG firstFrame = 0; // 1 with PBS_RESTFRAME and more than one frame

    ULONG state = PBST_UP;
    LONG position = 0;
    LONG currentFrame = 0;
    LONG savedFrame = 0; // kept while disabled
    bool spacePressed = false;

    bool focus = false;
    LONG effectiveDepth = 0; // negative while the button looks pressed
    ULONG textFlags = 0;     // DT_*
    POINTL gap{};            // between image and text

    RECTL window{};
    RECTL border{};
    RECTL inner{};
    RECTL content{};
    RECTL textUp{};
    RECTL textPressed{};
    RECTL imageClip{};
    RECTL imageUp{};
    RECTL imagePressed{};
    POINTL focusPoints[4]{};
    RECTL focusRect{};
    RECTL currentText{};
    RECTL currentImage{};

    LONG foreground = 0;
    LONG background = 0;
    LONG surround = 0;
    LONG bevelLight = 0;
    LONG bevelDark = 0;
    LONG borderColor = 0;
    LONG defaultFrame = 0;
    LONG focusColor = 0;
    LONG disabledText = 0;

    std::vector<PicFrame> frames;
};

// Registers GUIPICBUTTON on the anchor block; the WinRegisterClass result.
BOOL RegisterPicButton(HAB hab);

// The window procedure of GUIPICBUTTON.
MRESULT PicButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
