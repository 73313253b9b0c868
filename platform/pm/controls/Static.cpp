// The static control (WC_STATIC): texts, group boxes, images, rectangles and
// frames. The type in the style's low bits (SS_TYPEMASK) picks what is drawn;
// a text static takes its DT_ flags from the style's high word.
//
// A static never takes the mouse or the focus: it is transparent to the
// pointer, and the dialog manager passes a static's mnemonic on to the item
// after it. Images come from SM_SETHANDLE, or from a window text of the form
// "#id": a pointer resource of the program for SS_ICON, a system pointer for
// SS_SYSICON.
#include "pm/controls/Static.h"

#include "platform/controls.h"
#include "pm/WindowManager.h"
#include "pm/controls/ControlWindow.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace pm::statics
{
namespace
{

// ---- state -----------------------------------------------------------------

// The class's window words.
constexpr LONG kWordHandle = 0; // the image shown (HPOINTER or HBITMAP)
constexpr LONG kWordFlags = 4;  // kFlag* flags
constexpr ULONG kWindowData = 8;

constexpr ULONG kFlagOwnsHandle = 0x0001; // the image was loaded here and is freed here

constexpr ULONG kTextFlags = DT_LEFT | DT_CENTER | DT_RIGHT | DT_TOP | DT_VCENTER | DT_BOTTOM |
                             DT_HALFTONE | DT_MNEMONIC | DT_WORDBREAK;

constexpr LONG kGroupTextIndent = 6; // from the group box's left edge to its heading
constexpr LONG kIconSide = 32;       // icons are drawn at this size whatever the scale
constexpr LONG kGroupTextGap = 2;    // space left and right of the heading in the frame line

using controls::Redraw;
using controls::Style;

ULONG Type(HWND hwnd)
{
    return Style(hwnd) & SS_TYPEMASK;
}

bool IsDisabled(HWND hwnd)
{
    return (Style(hwnd) & WS_DISABLED) != 0;
}

bool HasText(ULONG type)
{
    return type == SS_TEXT || type == SS_GROUPBOX;
}

bool HasImage(ULONG type)
{
    return type == SS_ICON || type == SS_SYSICON || type == SS_BITMAP;
}

std::string Text(HWND hwnd)
{
    std::string text(std::size_t(WinQueryWindowTextLength(hwnd)) + 1, '\0');
    text.resize(std::size_t(WinQueryWindowText(hwnd, LONG(text.size()), text.data())));
    return text;
}

// ---- images ----------------------------------------------------------------

// The resource id of a text "#123" (the "#" may be left out for system
// pointers); nothing for any other text.
std::optional<ULONG> ImageId(const std::string& text, bool hashOptional)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#')
    {
        digits.remove_prefix(1);
    }
    else if (!hashOptional)
    {
        return std::nullopt;
    }
    ULONG id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    {
        return std::nullopt;
    }
    return id;
}

void ReleaseHandle(HWND hwnd)
{
    const ULONG handle = WinQueryWindowULong(hwnd, kWordHandle);
    if (handle != 0 && (WinQueryWindowULong(hwnd, kWordFlags) & kFlagOwnsHandle) != 0)
    {
        WinDestroyPointer(handle);
    }
    WinSetWindowULong(hwnd, kWordHandle, 0);
    WinSetWindowULong(hwnd, kWordFlags, 0);
}

void SetHandle(HWND hwnd, ULONG handle, bool owned)
{
    ReleaseHandle(hwnd);
    WinSetWindowULong(hwnd, kWordHandle, handle);
    WinSetWindowULong(hwnd, kWordFlags, owned && handle != 0 ? kFlagOwnsHandle : 0);
}

// The image its window text names, for the image types that load by id.
void LoadImageOfText(HWND hwnd)
{
    const ULONG type = Type(hwnd);
    if (type == SS_SYSICON)
    {
        const std::optional<ULONG> id = ImageId(Text(hwnd), true);
        SetHandle(hwnd, id ? WinQuerySysPointer(HWND_DESKTOP, LONG(*id), FALSE) : 0, false);
    }
    else if (type == SS_ICON)
    {
        if (const std::optional<ULONG> id = ImageId(Text(hwnd), false))
        {
            SetHandle(hwnd, WinLoadPointer(HWND_DESKTOP, 0, *id), true);
        }
    }
}

SIZEL ImageSize(HWND hwnd)
{
    const ULONG handle = WinQueryWindowULong(hwnd, kWordHandle);
    if (handle == 0)
    {
        return {0, 0};
    }
    if (Type(hwnd) == SS_BITMAP)
    {
        BITMAPINFOHEADER2 info{};
        info.cbFix = sizeof(info);
        if (GpiQueryBitmapParameters(handle, &info) == FALSE)
        {
            return {0, 0};
        }
        return {LONG(info.cx), LONG(info.cy)};
    }
    return {kIconSide, kIconSide};
}

// ---- size ------------------------------------------------------------------

// SS_AUTOSIZE: the window takes the size of its text or image.
void AutoSize(HWND hwnd)
{
    if ((Style(hwnd) & SS_AUTOSIZE) == 0)
    {
        return;
    }
    SIZEL size{0, 0};
    const ULONG type = Type(hwnd);
    if (HasImage(type))
    {
        size = ImageSize(hwnd);
    }
    else if (type == SS_TEXT)
    {
        const HPS hps = WinGetPS(hwnd);
        if (hps == 0)
        {
            return;
        }
        look::PrepareSpace(hps, hwnd);
        const std::string text = Text(hwnd);
        RECTL box{0, 0, 0x7FFF, 0x7FFF};
        WinDrawText(hps, LONG(text.size()), text.c_str(), &box, 0, 0,
                    DT_QUERYEXTENT | (Style(hwnd) & DT_MNEMONIC));
        WinReleasePS(hps);
        size = {box.xRight - box.xLeft, box.yTop - box.yBottom};
    }
    if (size.cx > 0 && size.cy > 0)
    {
        WinSetWindowPos(hwnd, 0, 0, 0, size.cx, size.cy, SWP_SIZE);
    }
}

// ---- colours ---------------------------------------------------------------

struct Colors
{
    LONG text = 0;
    LONG around = 0; // what the static stands on
    LONG foreground = 0;
    LONG background = 0;
    LONG border = 0;
};

Colors ColorsOf(HWND hwnd)
{
    Colors colors;
    colors.around =
        look::PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    colors.text =
        IsDisabled(hwnd)
            ? look::PresColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX,
                              SYSCLR_DISABLEDTEXT)
            : look::PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    colors.foreground =
        look::PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWFRAME);
    colors.background = look::PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                        SYSCLR_BACKGROUND, false);
    colors.border = look::PresColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BORDER);
    return colors;
}

// ---- drawing ---------------------------------------------------------------

void Fill(HPS hps, LONG left, LONG bottom, LONG right, LONG top, LONG color)
{
    if (left < right && bottom < top)
    {
        const RECTL rect{left, bottom, right, top};
        WinFillRect(hps, &rect, color);
    }
}

void Frame(HPS hps, const RECTL& rect, LONG color)
{
    WinDrawBorder(hps, &rect, 1, 1, color, 0, DB_PATCOPY);
}

struct Line
{
    std::size_t start;
    std::size_t length;
};

// The lines the text takes in width: split at line ends, and with
// DT_WORDBREAK where the words no longer fit.
std::vector<Line> LinesOf(HPS hps, const std::string& text, LONG width, ULONG flags)
{
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < text.size())
    {
        RECTL box{0, 0, std::max<LONG>(width, 1), 0x7FFF};
        const LONG consumed = WinDrawText(hps, LONG(text.size() - at), text.c_str() + at, &box, 0,
                                          0, DT_QUERYEXTENT | (flags & kTextFlags));
        if (consumed <= 0)
        {
            break;
        }
        std::size_t length = std::size_t(consumed);
        while (length > 0 && (text[at + length - 1] == '\n' || text[at + length - 1] == '\r'))
        {
            --length;
        }
        lines.push_back({at, length});
        at += std::size_t(consumed);
    }
    return lines;
}

void PaintText(HWND hwnd, HPS hps, const RECTL& rect, const Colors& colors)
{
    WinFillRect(hps, &rect, colors.around);
    const std::string text = Text(hwnd);
    if (text.empty())
    {
        return;
    }
    const ULONG flags = Style(hwnd) & kTextFlags;
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof(metrics), &metrics);
    const LONG lineHeight = std::max<LONG>(metrics.lMaxBaselineExt, 1);
    const std::vector<Line> lines = LinesOf(hps, text, rect.xRight - rect.xLeft, flags);
    if (lines.size() <= 1)
    {
        RECTL box = rect;
        WinDrawText(hps, LONG(text.size()), text.c_str(), &box, colors.text, colors.around,
                    flags & ~DT_WORDBREAK);
        return;
    }
    const LONG height = lineHeight * LONG(lines.size());
    LONG top = rect.yTop;
    if ((flags & DT_BOTTOM) != 0)
    {
        top = rect.yBottom + height;
    }
    else if ((flags & DT_VCENTER) != 0)
    {
        top = rect.yTop - (rect.yTop - rect.yBottom - height) / 2;
    }
    const ULONG lineFlags = (flags & ~(DT_WORDBREAK | DT_VCENTER | DT_BOTTOM)) | DT_TOP;
    for (const Line& line : lines)
    {
        if (top <= rect.yBottom)
        {
            break;
        }
        RECTL box{rect.xLeft, top - lineHeight, rect.xRight, top};
        WinDrawText(hps, LONG(line.length), text.c_str() + line.start, &box, colors.text,
                    colors.around, lineFlags);
        top -= lineHeight;
    }
}

// A group box 2 dialog units wide or high is a separator line.
bool IsSeparator(HWND hwnd, const RECTL& rect, bool& vertical)
{
    POINTL units{2, 2};
    if (WinMapDlgPoints(hwnd, &units, 1, TRUE) == FALSE)
    {
        units = {4, 4};
    }
    const LONG cx = rect.xRight - rect.xLeft;
    const LONG cy = rect.yTop - rect.yBottom;
    vertical = cx <= units.x && cy > cx;
    return cx <= units.x || cy <= units.y;
}

void PaintGroupBox(HWND hwnd, HPS hps, const RECTL& rect, const Colors& colors)
{
    WinFillRect(hps, &rect, colors.around);
    bool vertical = false;
    if (IsSeparator(hwnd, rect, vertical))
    {
        if (vertical)
        {
            const LONG x = rect.xLeft + (rect.xRight - rect.xLeft - 1) / 2;
            Fill(hps, x, rect.yBottom, x + 1, rect.yTop, colors.border);
        }
        else
        {
            const LONG y = rect.yBottom + (rect.yTop - rect.yBottom - 1) / 2;
            Fill(hps, rect.xLeft, y, rect.xRight, y + 1, colors.border);
        }
        return;
    }
    const std::string text = Text(hwnd);
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof(metrics), &metrics);
    const LONG textHeight = text.empty() ? 0 : metrics.lMaxBaselineExt;
    const LONG frameTop = rect.yTop - textHeight / 2;
    Frame(hps, RECTL{rect.xLeft, rect.yBottom, rect.xRight, frameTop}, colors.border);
    if (text.empty())
    {
        return;
    }
    const ULONG mnemonic = Style(hwnd) & DT_MNEMONIC;
    RECTL extent{rect.xLeft + kGroupTextIndent, rect.yTop - textHeight,
                 rect.xRight - kGroupTextIndent, rect.yTop};
    WinDrawText(hps, LONG(text.size()), text.c_str(), &extent, 0, 0, DT_QUERYEXTENT | mnemonic);
    const LONG textRight = std::min(extent.xRight, rect.xRight - kGroupTextIndent);
    Fill(hps, rect.xLeft + kGroupTextIndent - kGroupTextGap, rect.yTop - textHeight,
         textRight + kGroupTextGap, rect.yTop, colors.around);
    RECTL box{rect.xLeft + kGroupTextIndent, rect.yTop - textHeight, textRight, rect.yTop};
    WinDrawText(hps, LONG(text.size()), text.c_str(), &box, colors.text, colors.around,
                DT_LEFT | DT_TOP | mnemonic | (Style(hwnd) & DT_HALFTONE));
}

void PaintImage(HWND hwnd, HPS hps, const RECTL& rect, const Colors& colors)
{
    WinFillRect(hps, &rect, colors.around);
    const ULONG handle = WinQueryWindowULong(hwnd, kWordHandle);
    if (handle == 0)
    {
        return;
    }
    const SIZEL size = ImageSize(hwnd);
    const LONG x = rect.xLeft + (rect.xRight - rect.xLeft - size.cx) / 2;
    const LONG y = rect.yBottom + (rect.yTop - rect.yBottom - size.cy) / 2;
    if (Type(hwnd) == SS_BITMAP)
    {
        const RECTL at{x, y, x + size.cx, y + size.cy};
        WinDrawBitmap(hps, handle, nullptr, &at, 0, 0,
                      DBM_NORMAL | (IsDisabled(hwnd) ? DBM_HALFTONE : 0));
    }
    else
    {
        WinDrawPointer(hps, x, y, handle, IsDisabled(hwnd) ? DP_HALFTONED : DP_NORMAL);
    }
}

void PaintShape(HWND hwnd, HPS hps, const RECTL& rect, const Colors& colors)
{
    const ULONG type = Type(hwnd);
    const LONG halftone = look::Mix(colors.foreground, colors.around, 50);
    switch (type)
    {
    case SS_FGNDRECT:
        WinFillRect(hps, &rect, colors.foreground);
        break;
    case SS_HALFTONERECT:
        WinFillRect(hps, &rect, halftone);
        break;
    case SS_BKGNDRECT:
        WinFillRect(hps, &rect, colors.background);
        break;
    default:
        WinFillRect(hps, &rect, colors.around);
        Frame(hps, rect,
              type == SS_FGNDFRAME       ? colors.foreground
              : type == SS_HALFTONEFRAME ? halftone
                                         : colors.background);
        break;
    }
}

void Paint(HWND hwnd)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const Colors colors = ColorsOf(hwnd);
    switch (Type(hwnd))
    {
    case SS_TEXT:
        PaintText(hwnd, hps, rect, colors);
        break;
    case SS_GROUPBOX:
        PaintGroupBox(hwnd, hps, rect, colors);
        break;
    case SS_ICON:
    case SS_SYSICON:
    case SS_BITMAP:
        PaintImage(hwnd, hps, rect, colors);
        break;
    case SS_FGNDRECT:
    case SS_HALFTONERECT:
    case SS_BKGNDRECT:
    case SS_FGNDFRAME:
    case SS_HALFTONEFRAME:
    case SS_BKGNDFRAME:
        PaintShape(hwnd, hps, rect, colors);
        break;
    default:
        WinFillRect(hps, &rect, colors.around);
        break;
    }
    WinEndPaint(hps);
}

// ---- messages --------------------------------------------------------------

MRESULT Create(HWND hwnd)
{
    WinSetWindowULong(hwnd, kWordHandle, 0);
    WinSetWindowULong(hwnd, kWordFlags, 0);
    LoadImageOfText(hwnd);
    AutoSize(hwnd);
    return MRFROMLONG(FALSE);
}

MRESULT SetWindowParams(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const MRESULT result = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    const auto* params = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (params != nullptr && (params->fsStatus & WPM_TEXT) != 0)
    {
        LoadImageOfText(hwnd);
        AutoSize(hwnd);
    }
    Redraw(hwnd);
    return result;
}

MRESULT SetImage(HWND hwnd, MPARAM mp1)
{
    const ULONG handle = LONGFROMMP(mp1);
    SetHandle(hwnd, handle, false);
    AutoSize(hwnd);
    Redraw(hwnd);
    return MRFROMLONG(static_cast<LONG>(handle));
}

MRESULT MatchMnemonic(HWND hwnd, MPARAM mp1)
{
    const bool matches = HasText(Type(hwnd)) && (Style(hwnd) & DT_MNEMONIC) != 0 &&
                         look::MatchesMnemonic(hwnd, SHORT1FROMMP(mp1));
    return MRFROMLONG(matches ? TRUE : FALSE);
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd);
    case WM_DESTROY:
        ReleaseHandle(hwnd);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_HITTEST:
        return MRFROMLONG(HT_TRANSPARENT);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(static_cast<LONG>(DLGC_STATIC));
    case WM_MATCHMNEMONIC:
        return MatchMnemonic(hwnd, mp1);
    case WM_SETWINDOWPARAMS:
        return SetWindowParams(hwnd, mp1, mp2);
    case WM_ENABLE:
    case WM_SIZE:
    case WM_PRESPARAMCHANGED:
    case WM_SYSCOLORCHANGE:
        Redraw(hwnd);
        return nullptr;
    case SM_SETHANDLE:
        return SetImage(hwnd, mp1);
    case SM_QUERYHANDLE:
        return MRFROMLONG(static_cast<LONG>(WinQueryWindowULong(hwnd, kWordHandle)));
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

bool RegisterClass()
{
    return RegisterSystemClass(WC_STATIC, Procedure, CS_SIZEREDRAW | CS_HITTEST, kWindowData);
}

} // namespace pm::statics
