// GUIPICBUTTON. The control keeps everything in its PicButtonData, which
// the window word at offset 0 points to; the framework's window data follows
// from offset 8. Layout turns the window size, border, bevel, the first
// frame's size and the text into rectangles; painting draws the surround,
// outer frame, border, bevel, content, image (built off-screen and copied in
// one blit), text and focus lines, each offered to the owner first with
// PBS_OWNERDRAW. Presses step the frames of types 0 to 3 toward their
// targets; types 4 and 5 step on the animation timer.
#include "framework/PicButton.h"

#include "framework/Colors.h"
#include "framework/WindowDesc.h"
#include "platform/controls.h"
#include "platform/hm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace picbutton
{
namespace
{

// ---- tables and defaults ---------------------------------------------------

constexpr LONG kLineTypes[] = {LINETYPE_INVISIBLE, LINETYPE_SOLID,     LINETYPE_ALTERNATE,
                               LINETYPE_DOT,       LINETYPE_SHORTDASH, LINETYPE_DASHDOT,
                               LINETYPE_DOUBLEDOT, LINETYPE_LONGDASH,  LINETYPE_DASHDOUBLEDOT};
constexpr USHORT kLineTypeCount = USHORT(std::size(kLineTypes));

constexpr LONG kPatterns[] = {PATSYM_SOLID,     PATSYM_NOSHADE, PATSYM_HALFTONE, PATSYM_HATCH,
                              PATSYM_DIAGHATCH, PATSYM_DENSE1,  PATSYM_DENSE2,   PATSYM_DENSE3,
                              PATSYM_DENSE4,    PATSYM_DENSE5,  PATSYM_DENSE6,   PATSYM_DENSE7,
                              PATSYM_DENSE8,    PATSYM_VERT,    PATSYM_HORIZ,    PATSYM_DIAG1,
                              PATSYM_DIAG2,     PATSYM_DIAG3,   PATSYM_DIAG4};
constexpr USHORT kPatternCount = USHORT(std::size(kPatterns));

constexpr USHORT kDefaultLineType = 1; // solid
constexpr LONG kDefaultBorderWidth = 1;
constexpr LONG kDefaultBevelDepth = 1;

// Frames that WM_GUISETFRAMEIMAGE adds: centred, no image.
constexpr ULONG kAddedFrameFlags = PFF_PLAIN | PFF_CENTER | PFF_VCENTER;
// The frame index WM_GUISETFRAMEIMAGE accepts at most.
constexpr LONG kMaxFrameIndex = 0xFFFE;

constexpr ULONG kTextAlignment = PBS_TEXTCENTER | PBS_TEXTRIGHT | PBS_TEXTVCENTER | PBS_TEXTBOTTOM;
constexpr PCSZ kSystemFont = "8.Helv";
// Icons and pointers measure what WinDrawPointer draws, in logical pixels at
// every display scale.
constexpr LONG kIconSide = 32;

// ---- small helpers ---------------------------------------------------------

PicButtonData* DataOf(HWND hwnd)
{
    return static_cast<PicButtonData*>(WinQueryWindowPtr(hwnd, kPicButtonDataWord));
}

ULONG Style(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}

bool IsDisabled(HWND hwnd)
{
    return (Style(hwnd) & WS_DISABLED) != 0;
}

bool IsShown(HWND hwnd)
{
    return (Style(hwnd) & WS_VISIBLE) != 0;
}

bool IsPush(ULONG type)
{
    return type == PBS_PUSHBUTTON || type == PBS_ANIMATEDPUSH;
}

bool IsChecking(ULONG type)
{
    return type == PBS_CHECKBOX || type == PBS_RADIOBUTTON;
}

LONG FrameCount(const PicButtonData& data)
{
    return LONG(data.frames.size());
}

bool IsStopFrame(const PicButtonData& data, LONG frame)
{
    return frame >= 0 && frame < FrameCount(data) &&
           (data.frames[std::size_t(frame)].flags & PFF_STOPFRAME) != 0;
}

RECTL Inset(const RECTL& rect, LONG by)
{
    return RECTL{rect.xLeft + by, rect.yBottom + by, rect.xRight - by, rect.yTop - by};
}

RECTL Moved(const RECTL& rect, LONG dx, LONG dy)
{
    return RECTL{rect.xLeft + dx, rect.yBottom + dy, rect.xRight + dx, rect.yTop + dy};
}

RECTL Intersection(const RECTL& a, const RECTL& b)
{
    RECTL both{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
               std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
    if (both.xRight < both.xLeft)
    {
        both.xRight = both.xLeft;
    }
    if (both.yTop < both.yBottom)
    {
        both.yTop = both.yBottom;
    }
    return both;
}

bool IsEmpty(const RECTL& rect)
{
    return rect.xRight <= rect.xLeft || rect.yTop <= rect.yBottom;
}

bool PointInside(HWND hwnd, MPARAM mp1)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    return x >= rect.xLeft && x < rect.xRight && y >= rect.yBottom && y < rect.yTop;
}

USHORT ReadU16(const BYTE* bytes, std::size_t at)
{
    return static_cast<USHORT>(bytes[at] | (bytes[at + 1] << 8));
}

SHORT ReadS16(const BYTE* bytes, std::size_t at)
{
    return static_cast<SHORT>(ReadU16(bytes, at));
}

// ---- notifications ---------------------------------------------------------

void Notify(HWND hwnd, USHORT code, MPARAM mp2, bool post)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0)
    {
        return;
    }
    const MPARAM mp1 = MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code);
    if (post)
    {
        WinPostMsg(owner, WM_CONTROL, mp1, mp2);
    }
    else
    {
        WinSendMsg(owner, WM_CONTROL, mp1, mp2);
    }
}

// PBS_OWNERDRAW: true when the owner drew the element.
bool OwnerDrew(HWND hwnd, const PicButtonData& data, HPS hps, LONG element, const RECTL& rect)
{
    if ((Style(hwnd) & PBS_OWNERDRAW) == 0)
    {
        return false;
    }
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0)
    {
        return false;
    }
    OWNERITEM item{};
    item.hwnd = hwnd;
    item.hps = hps;
    item.fsState = ULONG(data.currentFrame);
    item.fsAttribute = (data.state & (PBST_UP | PBST_PRESSPENDING)) != 0 ? 1 : 0;
    item.rclItem = rect;
    item.idItem = element;
    item.hItem = 0;
    return LONGFROMMR(WinSendMsg(owner, WM_DRAWITEM,
                                 MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), &item)) != 0;
}

// ---- frames ----------------------------------------------------------------

bool IsBitmapType(USHORT type)
{
    return type == GRAPHIC_BITMAP || type == GRAPHIC_SYSBITMAP;
}

// The draw options and size of the frame from its flags and image.
void Measure(PicFrame& frame)
{
    const USHORT type = GraphicType(frame.image);
    if (IsBitmapType(type))
    {
        frame.drawOptions = DBM_IMAGEATTRS | ((frame.flags & PFF_INVERTED) != 0 ? DBM_INVERT : 0) |
                            ((frame.flags & PFF_HALFTONED) != 0 ? DBM_HALFTONE : 0) |
                            ((frame.flags & PFF_STRETCHED) != 0 ? DBM_STRETCH : 0);
    }
    else
    {
        frame.drawOptions = ((frame.flags & PFF_INVERTED) != 0 ? DP_INVERTED : 0) |
                            ((frame.flags & PFF_HALFTONED) != 0 ? DP_HALFTONED : 0);
    }
    frame.width = 0;
    frame.height = 0;
    const LHANDLE handle = GraphicHandle(frame.image);
    if (handle == 0)
    {
        return;
    }
    switch (type)
    {
    case GRAPHIC_ICON:
    case GRAPHIC_POINTER:
    case GRAPHIC_SYSPOINTER:
        frame.width = kIconSide;
        frame.height = kIconSide;
        break;
    case GRAPHIC_BITMAP:
    case GRAPHIC_SYSBITMAP:
    {
        BITMAPINFOHEADER2 info{};
        info.cbFix = sizeof(info);
        if (GpiQueryBitmapParameters(handle, &info) != FALSE)
        {
            frame.width = LONG(info.cx);
            frame.height = LONG(info.cy);
        }
        break;
    }
    default: // system icons are not drawn
        break;
    }
}

// The first frame and the stop-frame count from the frames and the style.
void Recount(PicButtonData& data, ULONG style)
{
    const LONG count = FrameCount(data);
    data.firstFrame = count > 1 && (style & PBS_RESTFRAME) != 0 ? 1 : 0;
    if (count == 0 && IsChecking(data.type))
    {
        data.stopFrames = 2; // checked and unchecked, even without pictures
        return;
    }
    data.stopFrames = 0;
    for (LONG frame = data.firstFrame; frame < count; ++frame)
    {
        data.stopFrames += IsStopFrame(data, frame) ? 1 : 0;
    }
}

// The frame that shows a position: the position-th stop frame after the
// first frame, the first frame for 0, the last frame when there are fewer.
LONG FrameOfPosition(const PicButtonData& data, LONG position)
{
    const LONG count = FrameCount(data);
    if (count == 0)
    {
        return 0;
    }
    if (position <= 0)
    {
        return data.firstFrame;
    }
    LONG seen = 0;
    for (LONG frame = data.firstFrame + 1; frame < count; ++frame)
    {
        if (IsStopFrame(data, frame) && ++seen == position)
        {
            return frame;
        }
    }
    return count - 1;
}

LONG NextStopFrame(const PicButtonData& data, LONG from)
{
    for (LONG frame = from + 1; frame < FrameCount(data); ++frame)
    {
        if (IsStopFrame(data, frame))
        {
            return frame;
        }
    }
    return std::max<LONG>(FrameCount(data) - 1, 0);
}

LONG PreviousStopFrame(const PicButtonData& data, LONG from)
{
    for (LONG frame = from - 1; frame > data.firstFrame; --frame)
    {
        if (IsStopFrame(data, frame))
        {
            return frame;
        }
    }
    return data.firstFrame;
}

const PicFrame* CurrentFrame(const PicButtonData& data)
{
    const LONG frame = data.currentFrame;
    return frame >= 0 && frame < FrameCount(data) ? &data.frames[std::size_t(frame)] : nullptr;
}

// ---- the animation timer ---------------------------------------------------

// A hidden animation runs no timer: nothing would see it move.
void StartAnimation(HWND hwnd, const PicButtonData& data)
{
    if ((data.type == PBS_ANIMATION || data.type == PBS_ANIMATEDPUSH) && FrameCount(data) >= 2 &&
        data.interval != 0 && !IsDisabled(hwnd) && IsShown(hwnd))
    {
        WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kPicButtonTimer, data.interval);
    }
}

void StopAnimation(HWND hwnd)
{
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kPicButtonTimer);
}

// ---- presentation spaces ---------------------------------------------------

void PrepareSpace(HPS hps, HWND hwnd)
{
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetBackMix(hps, BM_OVERPAINT);
    char font[64] = {};
    const ULONG found =
        WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof(font) - 1, font, 0);
    if (found == 0 || GpiSetFontNameSize(hps, font) == FALSE)
    {
        GpiSetFontNameSize(hps, kSystemFont);
    }
}

// ---- layout ----------------------------------------------------------------

void RefreshColors(HWND hwnd, PicButtonData& data)
{
    data.foreground =
        QueryColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    data.background =
        QueryColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_BUTTONMIDDLE);
    data.surround =
        QueryColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    data.bevelLight = QueryColor(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX,
                                 SYSCLR_BUTTONLIGHT);
    data.bevelDark = QueryColor(hwnd, PP_DISABLEDBACKGROUNDCOLOR, PP_DISABLEDBACKGROUNDCOLORINDEX,
                                SYSCLR_BUTTONDARK);
    data.borderColor = QueryColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
    data.defaultFrame = QueryColor(hwnd, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, SYSCLR_BUTTONDEFAULT);
    data.focusColor = QueryColor(hwnd, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, SYSCLR_BUTTONDEFAULT);
    data.disabledText = QueryColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR,
                                   PP_DISABLEDFOREGROUNDCOLORINDEX, SYSCLR_DISABLEDTEXT);
}

// With PBS_IMAGEBESIDETEXT the inner rectangle becomes the image column of
// frame 0's size (with bevel and border), the content the text area beside it.
void PlaceImageColumn(PicButtonData& data, ULONG align, LONG width, LONG height, LONG depth)
{
    RECTL& column = data.inner;
    RECTL& text = data.content;
    const LONG w = data.borderWidth;
    if ((align & PFF_CENTER) != 0)
    {
        column.xLeft = (column.xLeft + column.xRight - width) / 2 - depth - w;
        column.xRight = column.xLeft + width + 2 * depth + 2 * w;
    }
    else if ((align & PFF_RIGHT) != 0)
    {
        column.xLeft = column.xRight - width - 2 * depth - 2 * w;
        text.xRight = column.xLeft - data.gap.x;
    }
    else
    {
        column.xRight = column.xLeft + width + 2 * depth + 2 * w;
        text.xLeft = column.xRight + data.gap.x;
    }
    if ((align & PFF_VCENTER) != 0)
    {
        column.yBottom = (column.yBottom + column.yTop - height) / 2 - depth - w;
        column.yTop = column.yBottom + height + 2 * depth + 2 * w;
    }
    else if ((align & PFF_BOTTOM) != 0)
    {
        column.yTop = column.yBottom + height + 2 * depth + 2 * w;
        text.yBottom = column.yTop + data.gap.y;
    }
    else
    {
        column.yBottom = column.yTop - height - 2 * depth - 2 * w;
        text.yTop = column.yBottom - data.gap.y;
    }
}

// With PBS_IMAGEINCONTENT the image takes frame 0's size inside the image
// clip rectangle, and the text gives way on that side.
void PlaceImageInContent(PicButtonData& data, ULONG align, LONG width, LONG height)
{
    RECTL& image = data.imageUp;
    RECTL& text = data.content;
    const RECTL& clip = data.imageClip;
    if ((align & PFF_CENTER) != 0)
    {
        image.xLeft = (clip.xLeft + clip.xRight - width) / 2;
        image.xRight = image.xLeft + width;
    }
    else if ((align & PFF_RIGHT) != 0)
    {
        image.xLeft = clip.xRight - width;
        text.xRight = image.xLeft - data.gap.x;
    }
    else
    {
        image.xRight = clip.xLeft + width;
        text.xLeft = image.xRight + data.gap.x;
    }
    if ((align & PFF_VCENTER) != 0)
    {
        image.yBottom = (clip.yBottom + clip.yTop - height) / 2;
        image.yTop = image.yBottom + height;
    }
    else if ((align & PFF_BOTTOM) != 0)
    {
        image.yTop = clip.yBottom + height;
        text.yBottom = image.yTop + data.gap.y;
    }
    else
    {
        image.yBottom = clip.yTop - height;
        text.yTop = image.yBottom - data.gap.y;
    }
}

// The box the text takes inside rect with the flags; rect itself when it
// cannot be measured.
RECTL TextExtent(HWND hwnd, const std::string& text, const RECTL& rect, ULONG flags)
{
    HPS hps = WinGetPS(hwnd);
    if (hps == 0)
    {
        hps = WinGetScreenPS(HWND_DESKTOP);
    }
    RECTL extent = rect;
    if (hps != 0)
    {
        PrepareSpace(hps, hwnd);
        if (WinDrawText(hps, -1, text.c_str(), &extent, 0, 0, flags | DT_QUERYEXTENT) == 0)
        {
            extent = rect;
        }
        WinReleasePS(hps);
    }
    return extent;
}

void LayoutText(HWND hwnd, PicButtonData& data, ULONG style, LONG depth)
{
    data.textFlags = 0;
    data.textUp = RECTL{};
    data.textPressed = RECTL{};
    if (data.text.empty())
    {
        return;
    }
    // A disabled text is drawn in the disabled text colour, as the other
    // controls draw theirs, not halftoned.
    data.textFlags = DT_MNEMONIC | (style & kTextAlignment);
    const RECTL& content = data.content;
    RECTL area = content;
    area.xLeft += 1;
    const RECTL text = Intersection(TextExtent(hwnd, data.text, area, data.textFlags), content);
    data.textUp = text;
    if (depth == 0 || (style & PBS_IMAGEBESIDETEXT) != 0)
    {
        data.textPressed = text;
        return;
    }
    RECTL shrunk = text;
    shrunk.xLeft += shrunk.xLeft <= content.xLeft ? 1 : 0;
    shrunk.xRight -= shrunk.xRight >= content.xRight ? 1 : 0;
    shrunk.yBottom += shrunk.yBottom <= content.yBottom ? 1 : 0;
    shrunk.yTop -= shrunk.yTop >= content.yTop ? 1 : 0;
    data.textPressed = Moved(shrunk, 1, -1);
}

void Layout(HWND hwnd, PicButtonData& data)
{
    const ULONG style = Style(hwnd);
    const LONG w = data.borderWidth;
    const LONG depth = std::abs(data.bevelDepth);
    const PicFrame* first = data.frames.empty() ? nullptr : &data.frames.front();
    const bool firstHasImage = first != nullptr && GraphicHandle(first->image) != 0;
    const ULONG align = first != nullptr ? first->flags : 0;
    const LONG width = first != nullptr ? first->width : 0;
    const LONG height = first != nullptr ? first->height : 0;

    WinQueryWindowRect(hwnd, &data.window);
    data.border = IsPush(data.type) ? Inset(data.window, 1) : data.window;
    data.inner = Inset(data.border, w);
    data.content = Inset(data.inner, depth);
    if (firstHasImage && (style & PBS_IMAGEBESIDETEXT) != 0)
    {
        PlaceImageColumn(data, align, width, height, depth);
    }
    data.imageClip = Inset(data.inner, depth);
    data.imageUp = data.imageClip;
    if (firstHasImage && (style & PBS_IMAGEINCONTENT) != 0)
    {
        PlaceImageInContent(data, align, width, height);
    }
    data.imagePressed =
        (style & PBS_SIZETOIMAGE) != 0 || depth == 0 ? data.imageUp : Moved(data.imageUp, 1, -1);
    LayoutText(hwnd, data, style, depth);
    RefreshColors(hwnd, data);
}

// ---- painting --------------------------------------------------------------

// The rectangles of the look: pressed while down, and for check boxes and
// radio buttons while checked.
void ChooseLook(PicButtonData& data)
{
    const bool pressed =
        (data.state & PBST_DOWN) != 0 || (IsChecking(data.type) && data.position != 0);
    data.effectiveDepth = pressed ? -data.bevelDepth : data.bevelDepth;
    data.currentImage = pressed ? data.imagePressed : data.imageUp;
    data.currentText = pressed ? data.textPressed : data.textUp;
    // The focus lines run just outside the text, within the content; without
    // a text, along the image.
    data.focusRect = data.text.empty() ? data.currentImage
                                       : Intersection(Inset(data.currentText, -1), data.content);
    const RECTL& f = data.focusRect;
    data.focusPoints[0] = POINTL{f.xLeft, f.yBottom};
    data.focusPoints[1] = POINTL{f.xRight - 1, f.yBottom};
    data.focusPoints[2] = POINTL{f.xRight - 1, f.yTop - 1};
    data.focusPoints[3] = POINTL{f.xLeft, f.yTop - 1};
}

void Line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1)
{
    const POINTL from{x0, y0};
    const POINTL to{x1, y1};
    GpiMove(hps, &from);
    GpiLine(hps, &to);
}

// A one-pixel rectangle along the inside of rect; soft leaves its four
// corner pixels out.
void Outline(HPS hps, const RECTL& rect, bool soft)
{
    if (IsEmpty(rect))
    {
        return;
    }
    const LONG l = rect.xLeft;
    const LONG b = rect.yBottom;
    const LONG r = rect.xRight - 1;
    const LONG t = rect.yTop - 1;
    if (!soft || r - l < 2 || t - b < 2)
    {
        const POINTL corner{l, b};
        const POINTL opposite{r, t};
        GpiMove(hps, &corner);
        GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
        return;
    }
    Line(hps, l + 1, t, r - 1, t);
    Line(hps, r, t - 1, r, b + 1);
    Line(hps, r - 1, b, l + 1, b);
    Line(hps, l, b + 1, l, t - 1);
}

bool IsDefaultPush(HWND hwnd, const PicButtonData& data)
{
    return IsPush(data.type) && (Style(hwnd) & PBS_DEFAULT) != 0;
}

void DrawOuterFrame(HWND hwnd, HPS hps, const PicButtonData& data)
{
    if (!IsPush(data.type) || OwnerDrew(hwnd, data, hps, PBE_OUTERFRAME, data.window))
    {
        return;
    }
    const bool isDefault = IsDefaultPush(hwnd, data);
    const bool disabled = IsDisabled(hwnd);
    GpiSetColor(hps, isDefault ? data.defaultFrame : data.surround);
    GpiSetLineType(hps, disabled ? LINETYPE_ALTERNATE : LINETYPE_SOLID);
    GpiSetPattern(hps, disabled ? PATSYM_HALFTONE : PATSYM_SOLID);
    Outline(hps, data.window, isDefault);
    GpiSetLineType(hps, LINETYPE_SOLID);
    GpiSetPattern(hps, PATSYM_SOLID);
}

void DrawBorder(HWND hwnd, HPS hps, const PicButtonData& data)
{
    if (data.borderWidth <= 0 || OwnerDrew(hwnd, data, hps, PBE_BORDER, data.border))
    {
        return;
    }
    const bool softOutside = !IsDefaultPush(hwnd, data);
    const LONG lineType =
        IsDisabled(hwnd) ? LINETYPE_ALTERNATE : kLineTypes[data.lineTypeIndex % kLineTypeCount];
    for (LONG ring = 0; ring < data.borderWidth; ++ring)
    {
        const RECTL rect = Inset(data.border, ring);
        if (IsEmpty(rect))
        {
            break;
        }
        const bool soft = ring == 0 && softOutside;
        GpiSetLineType(hps, LINETYPE_SOLID);
        GpiSetColor(hps, data.background);
        Outline(hps, rect, soft);
        GpiSetLineType(hps, lineType);
        GpiSetColor(hps, data.borderColor);
        Outline(hps, rect, soft);
    }
    GpiSetLineType(hps, LINETYPE_SOLID);
}

void FillQuad(HPS hps, const POINTL (&points)[4], LONG color)
{
    GpiSetColor(hps, color);
    GpiSetPattern(hps, PATSYM_SOLID);
    GpiBeginPath(hps, 1);
    GpiMove(hps, &points[0]);
    GpiPolyLine(hps, 3, &points[1]);
    GpiEndPath(hps);
    GpiFillPath(hps, 1, FPATH_ALTERNATE);
}

void DrawBevel(HWND hwnd, HPS hps, const PicButtonData& data)
{
    const LONG depth = std::abs(data.effectiveDepth);
    if (depth == 0 || IsEmpty(data.inner) || OwnerDrew(hwnd, data, hps, PBE_BEVEL, data.inner))
    {
        return;
    }
    const LONG l = data.inner.xLeft;
    const LONG b = data.inner.yBottom;
    const LONG r = data.inner.xRight - 1;
    const LONG t = data.inner.yTop - 1;
    const LONG k = depth - 1;
    const bool raised = data.effectiveDepth > 0;
    const LONG light = raised ? data.bevelLight : data.bevelDark;
    const LONG dark = raised ? data.bevelDark : data.bevelLight;
    FillQuad(hps, {{r, t}, {r, b}, {r - k, b + k}, {r - k, t - k}}, dark);
    FillQuad(hps, {{r, b}, {l, b}, {l + k, b + k}, {r - k, b + k}}, dark);
    FillQuad(hps, {{l, b}, {l, t}, {l + k, t - k}, {l + k, b + k}}, light);
    FillQuad(hps, {{l, t}, {r, t}, {r - k, t - k}, {l + k, t - k}}, light);
}

void DrawContent(HWND hwnd, HPS hps, const PicButtonData& data)
{
    const ULONG style = Style(hwnd);
    if ((style & (PBS_IMAGEINCONTENT | PBS_IMAGEBESIDETEXT)) == 0 || IsEmpty(data.content) ||
        OwnerDrew(hwnd, data, hps, PBE_CONTENT, data.content))
    {
        return;
    }
    const LONG color = (style & PBS_IMAGEINCONTENT) != 0 ? data.background : data.surround;
    WinFillRect(hps, &data.content, color);
}

void FillImageGround(HPS hps, const PicButtonData& data, LONG cx, LONG cy)
{
    const RECTL all{0, 0, cx, cy};
    if (data.patternIndex == 0 || data.patternIndex >= kPatternCount)
    {
        WinFillRect(hps, &all, data.background);
        return;
    }
    GpiSetPattern(hps, kPatterns[data.patternIndex]);
    GpiSetColor(hps, data.foreground);
    GpiSetBackColor(hps, data.background);
    GpiSetBackMix(hps, BM_OVERPAINT);
    const POINTL corner{0, 0};
    const POINTL opposite{cx - 1, cy - 1};
    GpiMove(hps, &corner);
    GpiBox(hps, DRO_FILL, &opposite, 0, 0);
    GpiSetPattern(hps, PATSYM_SOLID);
}

void DrawPicture(HPS hps, const PicFrame& frame, LONG x, LONG y, const RECTL& area, ULONG options)
{
    const LHANDLE handle = GraphicHandle(frame.image);
    if (IsBitmapType(GraphicType(frame.image)))
    {
        const RECTL target =
            (options & DBM_STRETCH) != 0 ? area : RECTL{x, y, x + frame.width, y + frame.height};
        WinDrawBitmap(hps, handle, nullptr, &target, 0, 0, options);
    }
    else
    {
        WinDrawPointer(hps, x, y, handle, options);
    }
}

// The current frame's picture in area (coordinates of hps), placed by the
// frame's alignment and the image offset, tiled or stretched as it says.
void DrawFramePicture(HPS hps, const PicButtonData& data, const RECTL& area, bool halftone)
{
    const PicFrame* frame = CurrentFrame(data);
    if (frame == nullptr || GraphicHandle(frame->image) == 0 ||
        GraphicType(frame->image) == GRAPHIC_SYSICON)
    {
        return;
    }
    const bool bitmap = IsBitmapType(GraphicType(frame->image));
    const ULONG options =
        frame->drawOptions | (halftone ? (bitmap ? DBM_HALFTONE : DP_HALFTONED) : 0);
    if (bitmap && (options & DBM_STRETCH) != 0)
    {
        DrawPicture(hps, *frame, area.xLeft, area.yBottom, area, options);
        return;
    }
    if ((frame->flags & PFF_TILED) != 0 && frame->width > 0 && frame->height > 0)
    {
        for (LONG y = area.yBottom - data.offsetY; y < area.yTop; y += frame->height)
        {
            for (LONG x = area.xLeft - data.offsetX; x < area.xRight; x += frame->width)
            {
                DrawPicture(hps, *frame, x, y, area, options);
            }
        }
        return;
    }
    LONG x = area.xLeft - data.offsetX;
    if ((frame->flags & PFF_CENTER) != 0)
    {
        x = area.xLeft + (area.xRight - area.xLeft - frame->width) / 2 + data.offsetX;
    }
    else if ((frame->flags & PFF_RIGHT) != 0)
    {
        x = area.xRight - frame->width + data.offsetX;
    }
    LONG y = area.yTop - frame->height + data.offsetY;
    if ((frame->flags & PFF_VCENTER) != 0)
    {
        y = area.yBottom + (area.yTop - area.yBottom - frame->height) / 2 + data.offsetY;
    }
    else if ((frame->flags & PFF_BOTTOM) != 0)
    {
        y = area.yBottom - data.offsetY;
    }
    DrawPicture(hps, *frame, x, y, area, options);
}

// The image area is built in a memory presentation space and copied in one
// blit, so that a step of the animation does not flicker.
void DrawImage(HWND hwnd, HPS hps, const PicButtonData& data)
{
    const RECTL clip = data.imageClip;
    if (IsEmpty(clip) || OwnerDrew(hwnd, data, hps, PBE_IMAGE, clip))
    {
        return;
    }
    const LONG cx = clip.xRight - clip.xLeft;
    const LONG cy = clip.yTop - clip.yBottom;
    const HAB hab = WinQueryAnchorBlock(hwnd);
    const HDC hdc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, 0);
    if (hdc == 0)
    {
        return;
    }
    const SIZEL size{cx, cy};
    const HPS memory = GpiCreatePS(hab, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    const BITMAPINFOHEADER2 header{sizeof(BITMAPINFOHEADER2), ULONG(cx), ULONG(cy), 1, 32};
    const HBITMAP bitmap = memory != 0 ? GpiCreateBitmap(memory, &header, 0, nullptr, nullptr) : 0;
    if (bitmap != 0 && GpiSetBitmap(memory, bitmap) != HBM_ERROR)
    {
        GpiCreateLogColorTable(memory, 0, LCOLF_RGB, 0, 0, nullptr);
        FillImageGround(memory, data, cx, cy);
        const bool halftone = IsDisabled(hwnd) && (Style(hwnd) & PBS_RESTFRAME) == 0;
        DrawFramePicture(memory, data, Moved(data.currentImage, -clip.xLeft, -clip.yBottom),
                         halftone);
        const POINTL points[3] = {{clip.xLeft, clip.yBottom}, {clip.xRight, clip.yTop}, {0, 0}};
        GpiBitBlt(hps, memory, 3, points, ROP_SRCCOPY, BBO_IGNORE);
        GpiSetBitmap(memory, 0);
    }
    if (bitmap != 0)
    {
        GpiDeleteBitmap(bitmap);
    }
    if (memory != 0)
    {
        GpiDestroyPS(memory);
    }
    DevCloseDC(hdc);
}

void DrawLabel(HWND hwnd, HPS hps, const PicButtonData& data)
{
    RECTL rect = data.currentText;
    if (data.text.empty() || IsEmpty(rect) || OwnerDrew(hwnd, data, hps, PBE_TEXT, rect))
    {
        return;
    }
    const ULONG style = Style(hwnd);
    const LONG fore = (style & WS_DISABLED) != 0 ? data.disabledText : data.foreground;
    const LONG back = (style & PBS_IMAGEBESIDETEXT) != 0 ? data.surround : data.background;
    GpiSetBackMix(hps, BM_LEAVEALONE);
    WinDrawText(hps, -1, data.text.c_str(), &rect, fore, back, data.textFlags);
    GpiSetBackMix(hps, BM_OVERPAINT);
}

void DrawFocusLines(HWND hwnd, HPS hps, const PicButtonData& data)
{
    if (!data.focus || (data.state & PBST_CAPTURED) != 0 || IsEmpty(data.focusRect) ||
        OwnerDrew(hwnd, data, hps, PBE_FOCUS, data.focusRect))
    {
        return;
    }
    GpiSetLineType(hps, LINETYPE_ALTERNATE);
    GpiSetColor(hps, data.focusColor);
    const POINTL around[4] = {data.focusPoints[1], data.focusPoints[2], data.focusPoints[3],
                              data.focusPoints[0]};
    GpiMove(hps, &data.focusPoints[0]);
    GpiPolyLine(hps, 4, around);
    GpiSetLineType(hps, LINETYPE_SOLID);
}

void Paint(HWND hwnd)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (hps == 0)
    {
        return;
    }
    if (PicButtonData* data = DataOf(hwnd))
    {
        PrepareSpace(hps, hwnd);
        ChooseLook(*data);
        GpiIntersectClipRectangle(hps, &data->window);
        WinFillRect(hps, &data->window, data->surround);
        DrawOuterFrame(hwnd, hps, *data);
        DrawBorder(hwnd, hps, *data);
        DrawBevel(hwnd, hps, *data);
        DrawContent(hwnd, hps, *data);
        DrawImage(hwnd, hps, *data);
        DrawLabel(hwnd, hps, *data);
        DrawFocusLines(hwnd, hps, *data);
    }
    WinEndPaint(hps);
}

// Draws the image area (and the text over it) at once; nothing while the
// control is not showing.
void DrawImageAreaNow(HWND hwnd, PicButtonData& data)
{
    if (!WinIsWindowShowing(hwnd))
    {
        return;
    }
    const HPS hps = WinGetPS(hwnd);
    if (hps == 0)
    {
        return;
    }
    PrepareSpace(hps, hwnd);
    ChooseLook(data);
    GpiIntersectClipRectangle(hps, &data.imageClip);
    DrawImage(hwnd, hps, data);
    DrawLabel(hwnd, hps, data);
    WinReleasePS(hps);
}

void DrawFocusNow(HWND hwnd, PicButtonData& data)
{
    if (!WinIsWindowShowing(hwnd))
    {
        return;
    }
    if (const HPS hps = WinGetPS(hwnd))
    {
        PrepareSpace(hps, hwnd);
        ChooseLook(data);
        DrawFocusLines(hwnd, hps, data);
        WinReleasePS(hps);
    }
}

void InvalidateInner(HWND hwnd, const PicButtonData& data)
{
    WinInvalidateRect(hwnd, &data.inner, FALSE);
}

void Invalidate(HWND hwnd)
{
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// ---- groups of radio buttons -----------------------------------------------

// The siblings of the control's group, in their order: from the item with
// WS_GROUP at or before it to the item before the next one.
std::vector<HWND> GroupOf(HWND hwnd)
{
    std::vector<HWND> siblings;
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    for (HWND child = WinQueryWindow(parent, QW_TOP); child != 0;
         child = WinQueryWindow(child, QW_NEXT))
    {
        siblings.push_back(child);
    }
    const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end())
    {
        return {hwnd};
    }
    auto first = at;
    while (first != siblings.begin() && (Style(*first) & WS_GROUP) == 0)
    {
        --first;
    }
    auto last = at + 1;
    while (last != siblings.end() && (Style(*last) & WS_GROUP) == 0)
    {
        ++last;
    }
    return std::vector<HWND>(first, last);
}

bool IsRadioType(HWND hwnd)
{
    return (LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_RADIOBUTTON) !=
           0;
}

LONG CheckedIndexOfGroup(HWND hwnd)
{
    LONG index = 0;
    for (HWND member : GroupOf(hwnd))
    {
        if (!IsRadioType(member))
        {
            continue;
        }
        if (LONGFROMMR(WinSendMsg(member, BM_QUERYCHECK, nullptr, nullptr)) != 0)
        {
            return index;
        }
        ++index;
    }
    return -1;
}

void UncheckOthersOfGroup(HWND hwnd)
{
    for (HWND member : GroupOf(hwnd))
    {
        if (member != hwnd && IsRadioType(member))
        {
            WinSendMsg(member, BM_SETCHECK, MPFROMSHORT(0), nullptr);
        }
    }
}

// A radio button is a tab stop exactly while it is checked.
void KeepTabStop(HWND hwnd, const PicButtonData& data)
{
    if (data.type != PBS_RADIOBUTTON)
    {
        return;
    }
    const ULONG style = Style(hwnd);
    WinSetWindowULong(hwnd, QWL_STYLE,
                      data.position != 0 ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

// ---- applying the state ----------------------------------------------------

// Steps the current frame one at a time toward the target, drawing each
// frame on the way and waiting the animation interval between them when show
// is set.
void StepTo(HWND hwnd, PicButtonData& data, LONG target, bool show)
{
    const LONG count = FrameCount(data);
    if (count < 2)
    {
        return;
    }
    target = std::clamp<LONG>(target, 0, count - 1);
    data.currentFrame = std::clamp<LONG>(data.currentFrame, 0, count - 1);
    while (data.currentFrame != target)
    {
        if (show)
        {
            DrawImageAreaNow(hwnd, data);
        }
        data.currentFrame += target > data.currentFrame ? 1 : -1;
        if (show && data.interval != 0)
        {
            DosSleep(data.interval);
        }
    }
}

void SettleAfterClick(HWND hwnd, PicButtonData& data, LONG before)
{
    switch (data.type)
    {
    case PBS_PUSHBUTTON:
        data.position = 0;
        data.currentFrame = data.firstFrame;
        return;
    case PBS_CHECKBOX:
        if (data.position > 1 || data.stopFrames == 1)
        {
            data.position = 0;
        }
        break;
    case PBS_MULTISTATE:
        data.position = data.stopFrames > 0 ? data.position % data.stopFrames : 0;
        break;
    case PBS_RADIOBUTTON:
        data.position = std::min<LONG>(data.position, 1);
        if (before == 0 && data.position == 1)
        {
            UncheckOthersOfGroup(hwnd);
        }
        KeepTabStop(hwnd, data);
        break;
    default:
        data.position = 0;
        return;
    }
    data.currentFrame = FrameOfPosition(data, data.position);
}

// Acts on the pending part of the state word: a press, a release without a
// click or a click; then the look follows it.
void ApplyState(HWND hwnd, PicButtonData& data, bool show)
{
    const ULONG type = data.type;
    const bool steps = type <= PBS_RADIOBUTTON;
    const LONG current = data.currentFrame;
    if ((data.state & PBST_PRESSPENDING) != 0)
    {
        if (steps)
        {
            LONG target = data.firstFrame + (FrameCount(data) - data.firstFrame) / 2;
            if (type != PBS_PUSHBUTTON)
            {
                const LONG next = NextStopFrame(data, current);
                target = type == PBS_RADIOBUTTON && next == FrameCount(data) - 1
                             ? next
                             : (current + next) / 2;
            }
            StepTo(hwnd, data, target, show);
        }
    }
    else if ((data.state & PBST_RELEASEPENDING) != 0)
    {
        if (steps)
        {
            StepTo(hwnd, data,
                   type == PBS_PUSHBUTTON ? data.firstFrame : PreviousStopFrame(data, current),
                   show);
        }
    }
    else if ((data.state & PBST_CLICKPENDING) != 0)
    {
        if (steps)
        {
            LONG target = FrameCount(data) - 1;
            if (type != PBS_PUSHBUTTON)
            {
                target = type == PBS_RADIOBUTTON && data.position != 0
                             ? PreviousStopFrame(data, current)
                             : NextStopFrame(data, current);
            }
            StepTo(hwnd, data, target, show);
        }
        const LONG before = data.position;
        ++data.position;
        SettleAfterClick(hwnd, data, before);
    }
    const ULONG captured = data.state & PBST_CAPTURED;
    if ((data.state & PBST_PRESSPENDING) != 0)
    {
        data.state = captured | PBST_DOWN;
    }
    else if ((data.state & (PBST_CLICKPENDING | PBST_RELEASEPENDING)) != 0)
    {
        data.state = captured | PBST_UP;
    }
}

// A press in progress ends without a click.
void CancelPress(HWND hwnd, PicButtonData& data)
{
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    const bool wasDown = (data.state & PBST_DOWN) != 0;
    data.spacePressed = false;
    if (wasDown)
    {
        data.state = PBST_RELEASEPENDING;
        ApplyState(hwnd, data, false);
    }
    data.state = PBST_UP;
    InvalidateInner(hwnd, data);
}

bool MousePressInProgress(const PicButtonData& data)
{
    return (data.state & PBST_CAPTURED) != 0 && !data.spacePressed;
}

// ---- creation and destruction ----------------------------------------------

struct FrameEntry
{
    USHORT id;
    USHORT flags;
    USHORT type;
};

// Reads the control data into data; the frames it names, in entries.
void ReadControlData(const BYTE* bytes, PicButtonData& data, std::vector<FrameEntry>& entries)
{
    namespace cd = PicButtonCtlData;
    data.lineTypeIndex = kDefaultLineType;
    data.borderWidth = kDefaultBorderWidth;
    data.bevelDepth = kDefaultBevelDepth;
    if (bytes == nullptr)
    {
        return;
    }
    const USHORT length = ReadU16(bytes, cd::kLength);
    if (length < cd::kFrames || ReadU16(bytes, cd::kMarker) != cd::kFormatMarker)
    {
        return;
    }
    const USHORT lineType = ReadU16(bytes, cd::kLineType);
    data.lineTypeIndex = lineType < kLineTypeCount ? lineType : kDefaultLineType;
    data.borderWidth = ReadU16(bytes, cd::kBorderWidth);
    data.bevelDepth = ReadS16(bytes, cd::kBevelDepth);
    const USHORT pattern = ReadU16(bytes, cd::kPattern);
    data.patternIndex = pattern < kPatternCount ? pattern : 0;
    data.kept19 = ReadS16(bytes, cd::kKept19);
    data.kept20 = ReadS16(bytes, cd::kKept20);
    data.interval = ReadU16(bytes, cd::kInterval);
    data.kept23 = ReadS16(bytes, cd::kKept23);
    data.kept24 = ReadS16(bytes, cd::kKept24);
    // Frames beyond the block's length are not there.
    const std::size_t room = (length - cd::kFrames) / cd::kFrameSize;
    const std::size_t count = std::min<std::size_t>(ReadU16(bytes, cd::kFrameCount), room);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = cd::kFrames + i * cd::kFrameSize;
        entries.push_back(
            FrameEntry{ReadU16(bytes, at), ReadU16(bytes, at + 2), ReadU16(bytes, at + 4)});
    }
}

HMODULE OwnersModule(HWND owner)
{
    if (owner == 0)
    {
        return 0;
    }
    WindowDesc desc;
    SendToWindow(owner, WM_GUIGETWINDOW, nullptr, &desc);
    return desc.module;
}

void LoadFrames(PicButtonData& data, const std::vector<FrameEntry>& entries, HWND owner)
{
    data.frames.resize(entries.size());
    const bool load = !entries.empty() && entries.front().id != PicButtonCtlData::kNoImages;
    const HMODULE module = load ? OwnersModule(owner) : 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        PicFrame& frame = data.frames[i];
        frame.flags = entries[i].flags;
        if (load)
        {
            frame.image = LoadGraphic(entries[i].type, entries[i].id, module);
            // The frame's reference is the only one the control keeps: the
            // count LoadGraphic gives its caller is given back at once.
            GraphicRef::Adopt(frame.image.Entry());
        }
        Measure(frame);
    }
}

MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    auto* data = new (std::nothrow) PicButtonData();
    if (data == nullptr)
    {
        return MRFROMLONG(TRUE);
    }
    const ULONG style = Style(hwnd);
    data->type = style & PBS_TYPEMASK;
    if (data->type > PBS_ANIMATEDPUSH)
    {
        data->type = PBS_PUSHBUTTON;
    }
    try
    {
        if (create != nullptr && create->pszText != nullptr)
        {
            data->text = create->pszText;
        }
        const void* ctlData = create != nullptr ? create->pCtlData : PVOIDFROMMP(mp1);
        std::vector<FrameEntry> entries;
        ReadControlData(static_cast<const BYTE*>(ctlData), *data, entries);
        LoadFrames(*data, entries,
                   create != nullptr ? create->hwndOwner : WinQueryWindow(hwnd, QW_OWNER));
    }
    catch (const std::bad_alloc&)
    {
        delete data;
        return MRFROMLONG(TRUE);
    }
    Recount(*data, style);
    data->state = PBST_UP;
    data->position = 0;
    data->savedFrame = data->firstFrame;
    data->currentFrame = (style & WS_DISABLED) != 0 ? 0 : data->firstFrame;
    POINTL gap{2, 2};
    WinMapDlgPoints(hwnd, &gap, 1, TRUE);
    data->gap = gap;
    WinSetWindowPtr(hwnd, kPicButtonDataWord, data);
    Layout(hwnd, *data);
    StartAnimation(hwnd, *data);
    if ((style & PBS_FILLPARENT) != 0)
    {
        WinPostMsg(hwnd, WM_GUIPARENTRESIZED, nullptr, nullptr);
    }
    else
    {
        WinSendMsg(hwnd, WM_GUIPARENTRESIZED, nullptr, nullptr);
    }
    return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_CREATE, mp1, mp2);
}

MRESULT Destroy(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    StopAnimation(hwnd);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    PicButtonData* data = DataOf(hwnd);
    WinSetWindowPtr(hwnd, kPicButtonDataWord, nullptr);
    delete data;
    return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_DESTROY, mp1, mp2);
}

// ---- window messages -------------------------------------------------------

MRESULT Enable(HWND hwnd, PicButtonData& data, MPARAM mp1)
{
    const ULONG style = Style(hwnd);
    if (SHORT1FROMMP(mp1) == FALSE)
    {
        StopAnimation(hwnd);
        if ((data.state & (PBST_CAPTURED | PBST_DOWN)) != 0)
        {
            CancelPress(hwnd, data);
        }
        WinSetWindowULong(hwnd, QWL_STYLE, style | WS_DISABLED);
        if ((style & PBS_RESTFRAME) != 0)
        {
            data.savedFrame = data.currentFrame;
            data.currentFrame = 0;
        }
    }
    else
    {
        WinSetWindowULong(hwnd, QWL_STYLE, style & ~WS_DISABLED);
        if ((style & PBS_RESTFRAME) != 0)
        {
            data.currentFrame = data.savedFrame;
        }
        StartAnimation(hwnd, data);
    }
    Layout(hwnd, data);
    Invalidate(hwnd);
    return nullptr;
}

MRESULT AdjustWindowPos(HWND hwnd, const PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
    if (swp != nullptr && (swp->fl & SWP_SIZE) != 0 && (Style(hwnd) & PBS_SIZETOIMAGE) != 0)
    {
        const PicFrame* frame = CurrentFrame(data);
        const LONG around =
            2 * data.borderWidth + 2 * std::abs(data.bevelDepth) + (IsPush(data.type) ? 2 : 0);
        swp->cx = (frame != nullptr ? frame->width : 0) + around;
        swp->cy = (frame != nullptr ? frame->height : 0) + around;
    }
    return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_ADJUSTWINDOWPOS, mp1, mp2);
}

MRESULT SetWindowParams(HWND hwnd, PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    const auto* params = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (params == nullptr || (params->fsStatus & WPM_TEXT) == 0)
    {
        return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    }
    data.text = params->pszText != nullptr
                    ? std::string(params->pszText, strnlen(params->pszText, params->cchText))
                    : std::string();
    // The window system keeps its own copy too.
    BaseFrameworkProc(WinDefWindowProc, hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    Layout(hwnd, data);
    WinInvalidateRect(hwnd, &data.content, FALSE);
    return MRFROMLONG(TRUE);
}

// The length of the longest start of text that fits limit bytes without
// cutting a character in two.
std::size_t CutAtCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
    {
        return text.size();
    }
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    {
        --length;
    }
    return length;
}

MRESULT QueryWindowParams(HWND hwnd, const PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    if (auto* params = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)))
    {
        if ((params->fsStatus & WPM_TEXT) != 0)
        {
            if (params->pszText != nullptr && params->cchText > 0)
            {
                const std::size_t length = CutAtCharacter(data.text, params->cchText - 1);
                std::memcpy(params->pszText, data.text.data(), length);
                params->pszText[length] = '\0';
                params->cchText = ULONG(length);
            }
            params->fsStatus &= ~(WPM_TEXT | WPM_CCHTEXT);
        }
        else if ((params->fsStatus & WPM_CCHTEXT) != 0)
        {
            params->cchText = ULONG(data.text.size());
            params->fsStatus &= ~WPM_CCHTEXT;
        }
    }
    return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_QUERYWINDOWPARAMS, mp1, mp2);
}

MRESULT Activate(HWND hwnd, MPARAM mp1)
{
    const HWND help = WinQueryHelpInstance(hwnd);
    if (SHORT1FROMMP(mp1) != FALSE)
    {
        const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        WinSetActiveWindow(HWND_DESKTOP, parent);
        if (help != 0)
        {
            WinSendMsg(help, HM_SET_ACTIVE_WINDOW, MPFROMHWND(parent), MPFROMHWND(parent));
        }
    }
    else if (help != 0)
    {
        WinSendMsg(help, HM_SET_ACTIVE_WINDOW, nullptr, nullptr);
    }
    return nullptr;
}

MRESULT FocusChanged(HWND hwnd, PicButtonData& data, bool gaining)
{
    if (data.focus == gaining || (gaining && IsDisabled(hwnd)))
    {
        return nullptr;
    }
    data.focus = gaining;
    if (gaining)
    {
        DrawFocusNow(hwnd, data);
        return nullptr;
    }
    if (data.spacePressed)
    {
        CancelPress(hwnd, data);
    }
    WinInvalidateRect(hwnd, &data.content, FALSE);
    return nullptr;
}

MRESULT Timer(HWND hwnd, PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    if (SHORT1FROMMP(mp1) != kPicButtonTimer)
    {
        return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_TIMER, mp1, mp2);
    }
    const LONG count = FrameCount(data);
    if (count == 0)
    {
        return nullptr;
    }
    if (data.currentFrame < count - 1)
    {
        ++data.currentFrame;
        data.position += IsStopFrame(data, data.currentFrame) ? 1 : 0;
    }
    else
    {
        data.position = 0;
        data.currentFrame = data.firstFrame;
    }
    DrawImageAreaNow(hwnd, data);
    if (data.type == PBS_ANIMATION)
    {
        Notify(hwnd, PBN_TICK, nullptr, true);
    }
    if ((data.type == PBS_ANIMATION || data.type == PBS_ANIMATEDPUSH) &&
        (data.currentFrame == data.firstFrame || IsStopFrame(data, data.currentFrame)))
    {
        Notify(hwnd, PBN_STOPFRAME, nullptr, true);
    }
    return nullptr;
}

ULONG DialogCode(HWND hwnd, const PicButtonData& data)
{
    switch (data.type)
    {
    case PBS_PUSHBUTTON:
    case PBS_ANIMATEDPUSH:
        return DLGC_BUTTON | ((Style(hwnd) & PBS_DEFAULT) != 0 ? DLGC_DEFAULT : DLGC_PUSHBUTTON);
    case PBS_RADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case PBS_ANIMATION:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON | DLGC_CHECKBOX;
    }
}

// The character at text[at] (UTF-8); 0 for a broken sequence.
ULONG CharacterAt(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
    {
        return lead;
    }
    const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || at + extra >= text.size())
    {
        return 0;
    }
    ULONG character = lead & (0x3Fu >> extra);
    for (std::size_t i = 1; i <= extra; ++i)
    {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
        {
            return 0;
        }
        character = (character << 6) | (next & 0x3Fu);
    }
    return character;
}

ULONG UpperAscii(ULONG character)
{
    return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
}

// The character after the first "~" that is not a "~~" pair, as the text is
// drawn, compared without regard to the case of a..z.
BOOL MatchesMnemonic(const PicButtonData& data, USHORT typed)
{
    const std::string& text = data.text;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '~')
        {
            continue;
        }
        if (text[i + 1] == '~')
        {
            ++i;
            continue;
        }
        const ULONG mnemonic = CharacterAt(text, i + 1);
        return typed != 0 && mnemonic != 0 && UpperAscii(mnemonic) == UpperAscii(typed) ? TRUE
                                                                                        : FALSE;
    }
    return FALSE;
}

// ---- the mouse and the keyboard --------------------------------------------

MRESULT Button1Down(HWND hwnd, PicButtonData& data, MPARAM mp1)
{
    if (!IsDisabled(hwnd) && PointInside(hwnd, mp1))
    {
        data.spacePressed = false;
        data.state = PBST_CAPTURED | PBST_PRESSPENDING;
        WinSetCapture(HWND_DESKTOP, hwnd);
        ApplyState(hwnd, data, true);
        InvalidateInner(hwnd, data);
    }
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
    return MRFROMLONG(TRUE);
}

MRESULT MouseMove(HWND hwnd, PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    Notify(hwnd, PBN_MOUSEMOVE, nullptr, false);
    if (data.type != PBS_ANIMATION && MousePressInProgress(data) &&
        WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        const bool inside = PointInside(hwnd, mp1);
        ULONG pending = 0;
        if (!inside && (data.state & PBST_DOWN) != 0)
        {
            pending = PBST_RELEASEPENDING;
        }
        else if (inside && (data.state & PBST_UP) != 0)
        {
            pending = PBST_PRESSPENDING;
        }
        if (pending != 0)
        {
            data.state = PBST_CAPTURED | pending;
            ApplyState(hwnd, data, true);
            InvalidateInner(hwnd, data);
        }
    }
    return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT Button1Up(HWND hwnd, PicButtonData& data, MPARAM mp1)
{
    if (!MousePressInProgress(data))
    {
        return MRFROMLONG(TRUE);
    }
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    if (IsDisabled(hwnd) || !PointInside(hwnd, mp1))
    {
        CancelPress(hwnd, data);
        return MRFROMLONG(TRUE);
    }
    data.state = PBST_CLICKPENDING;
    Notify(hwnd, PBN_CLICKED, nullptr, true);
    ApplyState(hwnd, data, true);
    InvalidateInner(hwnd, data);
    if ((Style(hwnd) & PBS_NOFOCUSCLICK) == 0)
    {
        WinSetFocus(HWND_DESKTOP, hwnd);
    }
    return MRFROMLONG(TRUE);
}

MRESULT Char(HWND hwnd, PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    const bool space = (fs & KC_VIRTUALKEY) != 0 && SHORT2FROMMP(mp2) == VK_SPACE &&
                       (fs & (KC_CTRL | KC_ALT)) == 0;
    if (!space || IsDisabled(hwnd))
    {
        return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_CHAR, mp1, mp2);
    }
    if ((fs & KC_KEYUP) == 0)
    {
        if ((fs & KC_PREVDOWN) == 0 && !MousePressInProgress(data))
        {
            data.spacePressed = true;
            data.state = PBST_CAPTURED | PBST_PRESSPENDING;
            ApplyState(hwnd, data, true);
            InvalidateInner(hwnd, data);
        }
        return MRFROMLONG(TRUE);
    }
    if (data.spacePressed)
    {
        data.spacePressed = false;
        data.state = PBST_CLICKPENDING;
        Notify(hwnd, PBN_CLICKED, nullptr, true);
        ApplyState(hwnd, data, true);
        InvalidateInner(hwnd, data);
    }
    return MRFROMLONG(TRUE);
}

// ---- button messages -------------------------------------------------------

MRESULT Click(HWND hwnd, PicButtonData& data)
{
    if (IsDisabled(hwnd))
    {
        return nullptr;
    }
    data.spacePressed = false;
    data.state = PBST_PRESSPENDING;
    ApplyState(hwnd, data, false);
    data.state = PBST_CLICKPENDING;
    ApplyState(hwnd, data, false);
    Notify(hwnd, PBN_CLICKED, nullptr, true);
    Invalidate(hwnd);
    return nullptr;
}

MRESULT SetHilite(HWND hwnd, PicButtonData& data, MPARAM mp1)
{
    const bool before = (data.state & PBST_DOWN) != 0;
    data.state = (data.state & PBST_CAPTURED) | (SHORT1FROMMP(mp1) != FALSE ? PBST_DOWN : PBST_UP);
    Invalidate(hwnd);
    return MRFROMLONG(before ? TRUE : FALSE);
}

MRESULT SetCheck(HWND hwnd, PicButtonData& data, MPARAM mp1)
{
    const LONG value = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const bool accepted = (IsChecking(data.type) && (value == 0 || value == 1)) ||
                          (data.type == PBS_MULTISTATE && value >= 0 && value < data.stopFrames);
    if (!accepted)
    {
        return MRFROMLONG(FALSE);
    }
    data.position = value;
    const LONG frame = FrameOfPosition(data, value);
    if (IsDisabled(hwnd) && (Style(hwnd) & PBS_RESTFRAME) != 0)
    {
        data.savedFrame = frame; // shown once enabled again
    }
    else
    {
        data.currentFrame = frame;
    }
    data.state = PBST_UP;
    InvalidateInner(hwnd, data);
    KeepTabStop(hwnd, data);
    return MRFROMLONG(TRUE);
}

MRESULT SetDefault(HWND hwnd, PicButtonData& data, MPARAM mp1)
{
    if (!IsPush(data.type))
    {
        return MRFROMLONG(FALSE);
    }
    const ULONG style = Style(hwnd);
    WinSetWindowULong(hwnd, QWL_STYLE,
                      SHORT1FROMMP(mp1) != FALSE ? style | PBS_DEFAULT : style & ~PBS_DEFAULT);
    const LONG before = data.currentFrame;
    data.position = 0;
    data.currentFrame = data.firstFrame;
    Layout(hwnd, data);
    if (WinIsWindowShowing(hwnd))
    {
        if (const HPS hps = WinGetPS(hwnd))
        {
            PrepareSpace(hps, hwnd);
            ChooseLook(data);
            DrawOuterFrame(hwnd, hps, data);
            DrawBorder(hwnd, hps, data);
            WinReleasePS(hps);
        }
    }
    // The border's corners change with the default look, and the image with
    // the frame: the next paint brings them up to date.
    if (before != data.currentFrame || ((style ^ Style(hwnd)) & PBS_DEFAULT) != 0)
    {
        Invalidate(hwnd);
    }
    return MRFROMLONG(TRUE);
}

// ---- properties ------------------------------------------------------------

MRESULT GetProperty(HWND hwnd, const PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1))
    {
    case PROP_PB_LINETYPE:
        return MRFROMLONG(kLineTypes[data.lineTypeIndex % kLineTypeCount]);
    case PROP_PB_BORDERWIDTH:
        return MRFROMLONG(data.borderWidth);
    case PROP_PB_BEVELDEPTH:
        return MRFROMLONG(data.bevelDepth);
    case PROP_PB_PATTERN:
        return MRFROMLONG(kPatterns[data.patternIndex % kPatternCount]);
    case PROP_PB_KEPT19:
        return MRFROMLONG(data.kept19);
    case PROP_PB_KEPT20:
        return MRFROMLONG(data.kept20);
    case PROP_PB_INTERVAL:
        return MRFROMLONG(LONG(data.interval));
    case PROP_PB_FRAMECOUNT:
        return MRFROMLONG(FrameCount(data));
    case PROP_PB_KEPT23:
        return MRFROMLONG(data.kept23);
    case PROP_PB_KEPT24:
        return MRFROMLONG(data.kept24);
    case PROP_PB_CURRENTFRAME:
        return MRFROMLONG(data.currentFrame);
    case PROP_PB_OFFSETX:
        return MRFROMLONG(data.offsetX);
    case PROP_PB_OFFSETY:
        return MRFROMLONG(data.offsetY);
    case PROP_PB_STOPFRAMES:
        return MRFROMLONG(data.stopFrames);
    case PROP_PB_POSITION:
        return MRFROMLONG(data.position);
    default:
        return BaseFrameworkProc(WinDefWindowProc, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
    }
}

template <std::size_t N>
std::optional<USHORT> IndexIn(const LONG (&table)[N], LONG value)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        if (table[i] == value)
        {
            return USHORT(i);
        }
    }
    return std::nullopt;
}

// The control's area, repainted through its parent.
void RepaintThroughParent(HWND hwnd)
{
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    if (parent == 0 || parent == WinQueryDesktopWindow(0, 0))
    {
        Invalidate(hwnd);
        return;
    }
    POINTL corners[2] = {{rect.xLeft, rect.yBottom}, {rect.xRight, rect.yTop}};
    WinMapWindowPoints(hwnd, parent, corners, 2);
    const RECTL inParent{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    WinInvalidateRect(parent, &inParent, TRUE);
}

// A class property: true when it was taken (and the control must be laid
// out and drawn anew); a value out of range changes nothing.
bool TakeProperty(HWND hwnd, PicButtonData& data, USHORT property, LONG value)
{
    switch (property)
    {
    case PROP_PB_LINETYPE:
        if (const auto index = IndexIn(kLineTypes, value))
        {
            data.lineTypeIndex = *index;
            return true;
        }
        return false;
    case PROP_PB_BORDERWIDTH:
        if (value < 0)
        {
            return false;
        }
        data.borderWidth = value;
        return true;
    case PROP_PB_BEVELDEPTH:
        data.bevelDepth = value;
        return true;
    case PROP_PB_PATTERN:
        if (const auto index = IndexIn(kPatterns, value))
        {
            data.patternIndex = *index;
            return true;
        }
        return false;
    case PROP_PB_KEPT19:
        data.kept19 = value;
        return true;
    case PROP_PB_KEPT20:
        data.kept20 = value;
        return true;
    case PROP_PB_KEPT23:
        data.kept23 = value;
        return true;
    case PROP_PB_KEPT24:
        data.kept24 = value;
        return true;
    case PROP_PB_INTERVAL:
        data.interval = ULONG(value) & 0xFFFF;
        return true;
    case PROP_PB_OFFSETX:
    case PROP_PB_OFFSETY:
    {
        const PicFrame* frame = CurrentFrame(data);
        const LONG limit = frame == nullptr              ? 0
                           : property == PROP_PB_OFFSETX ? frame->width
                                                         : frame->height;
        if (value < 0 || value >= limit)
        {
            return false;
        }
        (property == PROP_PB_OFFSETX ? data.offsetX : data.offsetY) = value;
        return true;
    }
    case PROP_PB_POSITION:
        WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(USHORT(value)), nullptr);
        return true;
    default:
        return false;
    }
}

MRESULT SetProperty(HWND hwnd, PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    const USHORT property = SHORT2FROMMP(mp1);
    const auto value = static_cast<LONG>(LONGFROMMP(mp2));
    // The timer starts again afterwards, so that a new interval holds at once.
    if (!IsDisabled(hwnd))
    {
        StopAnimation(hwnd);
    }
    MRESULT result = nullptr;
    if (property == PROP_PB_CURRENTFRAME)
    {
        if (value >= 0 && value < FrameCount(data) && value != data.currentFrame)
        {
            data.currentFrame = value;
            RepaintThroughParent(hwnd);
        }
    }
    else if (property >= PROP_PB_LINETYPE && property <= PROP_PB_POSITION)
    {
        if (TakeProperty(hwnd, data, property, value))
        {
            Layout(hwnd, data);
            Invalidate(hwnd);
        }
    }
    else
    {
        result = BaseFrameworkProc(WinDefWindowProc, hwnd, WM_GUISETPROPERTY, mp1, mp2);
    }
    if (PicButtonData* still = DataOf(hwnd))
    {
        StartAnimation(hwnd, *still);
    }
    return result;
}

// ---- frame messages --------------------------------------------------------

LONG FrameIndex(MPARAM mp1)
{
    return static_cast<LONG>(LONGFROMMP(mp1));
}

MRESULT SetFrameImage(HWND hwnd, PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    const LONG index = FrameIndex(mp1);
    if (index < 0 || index > kMaxFrameIndex)
    {
        return MRFROMLONG(FALSE);
    }
    const bool running = !IsDisabled(hwnd);
    if (running)
    {
        StopAnimation(hwnd);
    }
    bool done = true;
    try
    {
        if (index >= FrameCount(data))
        {
            PicFrame added;
            added.flags = kAddedFrameFlags;
            Measure(added);
            data.frames.resize(std::size_t(index) + 1, added);
            Recount(data, Style(hwnd));
        }
    }
    catch (const std::bad_alloc&)
    {
        done = false;
    }
    if (done)
    {
        const auto* given = static_cast<const GraphicRef*>(PVOIDFROMMP(mp2));
        PicFrame& frame = data.frames[std::size_t(index)];
        frame.image = given != nullptr ? *given : NullGraphic;
        Measure(frame);
        Layout(hwnd, data);
        if (index == data.currentFrame)
        {
            Invalidate(hwnd);
        }
    }
    StartAnimation(hwnd, data);
    return MRFROMLONG(done ? TRUE : FALSE);
}

MRESULT QueryFrameImage(const PicButtonData& data, MPARAM mp1)
{
    const LONG index = FrameIndex(mp1);
    if (index < 0 || index >= FrameCount(data))
    {
        return nullptr;
    }
    return MRFROMP(new (std::nothrow) GraphicRef(data.frames[std::size_t(index)].image));
}

MRESULT SetFrameFlags(HWND hwnd, PicButtonData& data, MPARAM mp1, MPARAM mp2)
{
    const LONG index = FrameIndex(mp1);
    if (index < 0 || index >= FrameCount(data))
    {
        return MRFROMLONG(FALSE);
    }
    if (!IsDisabled(hwnd))
    {
        StopAnimation(hwnd);
    }
    PicFrame& frame = data.frames[std::size_t(index)];
    frame.flags = SHORT1FROMMP(mp2);
    Measure(frame);
    Recount(data, Style(hwnd));
    Layout(hwnd, data);
    if (index == data.currentFrame)
    {
        Invalidate(hwnd);
    }
    StartAnimation(hwnd, data);
    return MRFROMLONG(TRUE);
}

MRESULT QueryFrameFlags(const PicButtonData& data, MPARAM mp1)
{
    const LONG index = FrameIndex(mp1);
    if (index < 0 || index >= FrameCount(data))
    {
        return nullptr;
    }
    return MRFROMLONG(LONG(data.frames[std::size_t(index)].flags));
}

MRESULT ParentResized(HWND hwnd)
{
    const ULONG style = Style(hwnd);
    if ((style & PBS_FILLPARENT) != 0)
    {
        WindowDesc parent;
        QueryWindowDesc(parent, WinQueryWindow(hwnd, QW_PARENT));
        LONG x = 0;
        LONG y = 0;
        LONG width = 0;
        LONG height = 0;
        if (parent.hwnd != 0 && QueryClientRect(parent, x, y, width, height) != 0)
        {
            WinSetWindowPos(hwnd, 0, x, y, width, height, SWP_MOVE | SWP_SIZE);
        }
    }
    else if ((style & PBS_SIZETOIMAGE) != 0)
    {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        WinSetWindowPos(hwnd, 0, swp.x, swp.y, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE);
    }
    return nullptr;
}

MRESULT GetWindow(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const MRESULT result = BaseFrameworkProc(WinDefWindowProc, hwnd, WM_GUIGETWINDOW, mp1, mp2);
    if (auto* desc = static_cast<WindowDesc*>(PVOIDFROMMP(mp2)))
    {
        std::memset(desc->typeName, 0, sizeof(desc->typeName));
        std::strncpy(desc->typeName, kPicButtonTypeName, sizeof(desc->typeName) - 1);
    }
    return result;
}

MRESULT Dispatch(HWND hwnd, PicButtonData& data, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const bool passive = data.type == PBS_ANIMATION;
    switch (msg)
    {
    case WM_DESTROY:
        return Destroy(hwnd, mp1, mp2);
    case WM_ENABLE:
        return Enable(hwnd, data, mp1);
    case WM_SHOW:
        Layout(hwnd, data);
        if (SHORT1FROMMP(mp1) != FALSE)
        {
            StartAnimation(hwnd, data);
        }
        else
        {
            StopAnimation(hwnd);
        }
        break;
    case WM_SIZE:
        Layout(hwnd, data);
        break;
    case WM_PRESPARAMCHANGED:
    case WM_SYSCOLORCHANGE:
        Layout(hwnd, data);
        Invalidate(hwnd);
        break;
    case WM_ADJUSTWINDOWPOS:
        return AdjustWindowPos(hwnd, data, mp1, mp2);
    case WM_SETWINDOWPARAMS:
        return SetWindowParams(hwnd, data, mp1, mp2);
    case WM_QUERYWINDOWPARAMS:
        return QueryWindowParams(hwnd, data, mp1, mp2);
    case WM_HITTEST:
        if (passive)
        {
            return MRFROMLONG(HT_TRANSPARENT);
        }
        break;
    case WM_ACTIVATE:
        if (!passive)
        {
            return Activate(hwnd, mp1);
        }
        break;
    case WM_SETFOCUS:
        if (!passive)
        {
            return FocusChanged(hwnd, data, SHORT1FROMMP(mp2) != FALSE);
        }
        break;
    case WM_SETSELECTION:
        if (!passive)
        {
            return FocusChanged(hwnd, data, SHORT1FROMMP(mp1) != FALSE);
        }
        break;
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_TIMER:
        return Timer(hwnd, data, mp1, mp2);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(LONG(DialogCode(hwnd, data)));
    case WM_MATCHMNEMONIC:
        return MRFROMLONG(MatchesMnemonic(data, SHORT1FROMMP(mp1)));
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, data, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        if (!passive)
        {
            return Button1Down(hwnd, data, mp1);
        }
        break;
    case WM_BUTTON1UP:
        if (!passive)
        {
            return Button1Up(hwnd, data, mp1);
        }
        break;
    case WM_BUTTON2DOWN:
    case WM_BUTTON2DBLCLK:
        if (!passive)
        {
            Notify(hwnd, PBN_BUTTON2DOWN, mp1, false);
        }
        break;
    case WM_BUTTON2UP:
        if (!passive)
        {
            Notify(hwnd, PBN_BUTTON2UP, mp1, false);
        }
        break;
    case WM_CHAR:
        if (!passive)
        {
            return Char(hwnd, data, mp1, mp2);
        }
        break;
    case BM_CLICK:
        return passive ? nullptr : Click(hwnd, data);
    case BM_QUERYCHECKINDEX:
        return MRFROMLONG(CheckedIndexOfGroup(hwnd));
    case BM_QUERYHILITE:
        return MRFROMLONG(IsPush(data.type) && (data.state & (PBST_DOWN | PBST_PRESSPENDING)) != 0
                              ? TRUE
                              : FALSE);
    case BM_SETHILITE:
        return passive ? nullptr : SetHilite(hwnd, data, mp1);
    case BM_QUERYCHECK:
        return MRFROMLONG(data.position);
    case BM_SETCHECK:
        return SetCheck(hwnd, data, mp1);
    case BM_SETDEFAULT:
        return SetDefault(hwnd, data, mp1);
    case WM_GUIDATAINDEX:
        return MRFROM2SHORT(kPicButtonDataIndex, 1);
    case WM_GUIGETWINDOW:
        return GetWindow(hwnd, mp1, mp2);
    case WM_GUIGETPROPERTY:
        return GetProperty(hwnd, data, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetProperty(hwnd, data, mp1, mp2);
    case WM_GUIPARENTRESIZED:
        return ParentResized(hwnd);
    case WM_GUISETFRAMEIMAGE:
        return SetFrameImage(hwnd, data, mp1, mp2);
    case WM_GUIQUERYFRAMEIMAGE:
        return QueryFrameImage(data, mp1);
    case WM_GUISETFRAMEFLAGS:
        return SetFrameFlags(hwnd, data, mp1, mp2);
    case WM_GUIQUERYFRAMEFLAGS:
        return QueryFrameFlags(data, mp1);
    default:
        break;
    }
    return BaseFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

} // namespace
} // namespace picbutton

MRESULT PicButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    try
    {
        if (msg == WM_CREATE)
        {
            return picbutton::Create(hwnd, mp1, mp2);
        }
        if (msg == WM_GUIDATAINDEX)
        {
            return MRFROM2SHORT(kPicButtonDataIndex, 1);
        }
        PicButtonData* data = picbutton::DataOf(hwnd);
        if (data == nullptr)
        {
            return BaseFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
        }
        return picbutton::Dispatch(hwnd, *data, msg, mp1, mp2);
    }
    catch (const std::bad_alloc&)
    {
        return msg == WM_CREATE ? MRFROMLONG(TRUE) : nullptr;
    }
}

BOOL RegisterPicButton(HAB hab)
{
    return WinRegisterClass(hab, kPicButtonClass, PicButtonProc,
                            CS_PARENTCLIP | CS_SYNCPAINT | CS_HITTEST | CS_SIZEREDRAW,
                            kPicButtonWindowWords);
}
