// The shared look of the built-in controls; see Look.h.
#include "pm/controls/Look.h"

#include <algorithm>
#include <cstring>
#include <glib.h>
#include <optional>
#include <string>

namespace pm::look
{
namespace
{

// Both percentages are the share of the second colour passed to Mix, so 0 would leave the first
// colour unchanged and 100 would replace it.
constexpr int kPressedDarkening = 30; // percent of the border colour in a pressed face
constexpr int kDisabledFading = 55;   // percent of the face colour in a disabled border

// The mask drops the bits above the chosen byte, so the result stays within 0 to 255.
int Channel(LONG rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}

void Fill(HPS hps, LONG left, LONG bottom, LONG right, LONG top, LONG color)
{
    // An empty or inverted rectangle draws nothing, so callers can inset a tiny button without
    // checking its size first.
    if (left < right && bottom < top)
    {
        const RECTL rect{left, bottom, right, top};
        WinFillRect(hps, &rect, color);
    }
}

// A frame of the given width whose outermost corner pixels are left out, which
// softens the corners; the corners show `around`.
void SoftFrame(HPS hps, const RECTL& r, LONG width, LONG color, LONG around)
{
    // Right and top edges are exclusive. For a rectangle 0,0 to 10,6 and width 1, the top strip
    // covers x 1 to 8 and the left strip y 1 to 4, so pixel 0,5 keeps the surrounding colour.
    Fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yBottom + 1, around);
    Fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yBottom + 1, around);
    Fill(hps, r.xLeft, r.yTop - 1, r.xLeft + 1, r.yTop, around);
    Fill(hps, r.xRight - 1, r.yTop - 1, r.xRight, r.yTop, around);
    Fill(hps, r.xLeft + 1, r.yTop - width, r.xRight - 1, r.yTop, color);
    Fill(hps, r.xLeft + 1, r.yBottom, r.xRight - 1, r.yBottom + width, color);
    Fill(hps, r.xLeft, r.yBottom + 1, r.xLeft + width, r.yTop - 1, color);
    Fill(hps, r.xRight - width, r.yBottom + 1, r.xRight, r.yTop - 1, color);
}

} // namespace

LONG PresColor(HWND hwnd, ULONG idColor, ULONG idIndex, LONG sysColor, bool inherit)
{
    LONG rgb = 0;
    // With QPF_ID2COLORINDEX a value found under idIndex comes back converted to RGB, so both
    // forms are handled alike below.
    const ULONG flags = QPF_ID2COLORINDEX | (inherit ? 0 : QPF_NOINHERIT);
    // An answer of any other size, including 0 for not found, falls through to the system colour.
    if (WinQueryPresParam(hwnd, idColor, idIndex, nullptr, sizeof(rgb), &rgb, flags) == sizeof(rgb))
    {
        return rgb & 0xFFFFFF;
    }
    return WinQuerySysColor(HWND_DESKTOP, sysColor, 0);
}

LONG Mix(LONG a, LONG b, int percentB)
{
    // Weights outside 0 to 100 could push a channel out of its byte and spill into its neighbour.
    const int weight = std::clamp(percentB, 0, 100);
    LONG mixed = 0;
    for (int shift : {16, 8, 0})
    {
        // Integer division rounds down: 200 mixed with 30 percent of 100 gives (14000 + 3000) /
        // 100 = 170.
        const int channel = (Channel(a, shift) * (100 - weight) + Channel(b, shift) * weight) / 100;
        mixed |= static_cast<LONG>(channel) << shift;
    }
    return mixed;
}

void PrepareSpace(HPS hps, HWND hwnd)
{
    // This has to precede any drawing with the colours of this module, which are RGB values and
    // would otherwise be taken for colour indices.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    char font[64] = {};
    // The last byte of the zeroed buffer is held back, so the name stays terminated.
    const ULONG found =
        WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof(font) - 1, font, 0);
    if (found == 0 || GpiSetFontNameSize(hps, font) == FALSE)
    {
        GpiSetFontNameSize(hps, kSystemFont);
    }
}

ButtonColors ButtonColorsOf(HWND hwnd)
{
    ButtonColors colors;
    colors.text = PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    colors.disabledText = PresColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR,
                                    PP_DISABLEDFOREGROUNDCOLORINDEX, SYSCLR_DISABLEDTEXT);
    // A button keeps its own face whatever its dialog's background is.
    colors.face =
        PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_BUTTONMIDDLE, false);
    // Same parameter as the face, but inherited and with another fallback: with nothing set, the
    // face is SYSCLR_BUTTONMIDDLE and the surroundings SYSCLR_DIALOGBACKGROUND.
    colors.around =
        PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    colors.border = PresColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
    // Read straight from the system colours; no presentation parameter overrides it.
    colors.defaultBorder = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDEFAULT, 0);
    return colors;
}

RECTL DrawButtonFace(HPS hps, const RECTL& rect, const ButtonColors& colors, FaceState state)
{
    // A disabled button loses the thick default border.
    const LONG width = state.isDefault && !state.disabled ? 2 : 1;
    const LONG face =
        state.pressed ? Mix(colors.face, colors.border, kPressedDarkening) : colors.face;
    LONG border = state.isDefault ? colors.defaultBorder : colors.border;
    if (state.disabled)
    {
        // Disabled overrides the default colour too: a border channel of 0 on a face of 200
        // becomes 110.
        border = Mix(colors.border, colors.face, kDisabledFading);
    }
    Fill(hps, rect.xLeft + width, rect.yBottom + width, rect.xRight - width, rect.yTop - width,
         face);
    SoftFrame(hps, rect, width, border, colors.around);
    RECTL content{rect.xLeft + width, rect.yBottom + width, rect.xRight - width, rect.yTop - width};
    if (state.pressed)
    {
        // The content shifts one pixel right and down (y grows upwards) and keeps its size: a
        // pressed default face of 80 by 24 at the origin gives 3,1 to 79,21 instead of 2,2 to
        // 78,22.
        content.xLeft += 1;
        content.xRight += 1;
        content.yBottom -= 1;
        content.yTop -= 1;
    }
    return content;
}

void DrawFocusFrame(HPS hps, const RECTL& rect, LONG color)
{
    if (rect.xRight - rect.xLeft < 2 || rect.yTop - rect.yBottom < 2)
    {
        return;
    }
    // The caller's line type and colour are saved here and put back after the box is drawn.
    const LONG lineType = GpiQueryLineType(hps);
    const LONG previous = GpiQueryColor(hps);
    GpiSetLineType(hps, LINETYPE_ALTERNATE);
    GpiSetColor(hps, color);
    const POINTL corner{rect.xLeft, rect.yBottom};
    // GpiBox draws through its corner points, while the rectangle excludes its right and top
    // edges, hence the minus one.
    const POINTL opposite{rect.xRight - 1, rect.yTop - 1};
    GpiMove(hps, &corner);
    GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
    GpiSetLineType(hps, lineType);
    GpiSetColor(hps, previous);
}

namespace
{

// The character after the first single "~" of the text.
std::optional<gunichar> Mnemonic(const std::string& text)
{
    // Stopping one short keeps text[i + 1] in range and means a trailing "~" marks nothing;
    // writing it as i + 1 also avoids underflow on empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '~')
        {
            continue;
        }
        if (text[i + 1] == '~')
        {
            // Steps over the second "~" so it is not taken for a mark: in "~~~A" the first two
            // form a pair and the third marks the A.
            ++i;
            continue;
        }
        // Decodes a whole UTF-8 character, not a byte; -1 means invalid and -2 cut short, and
        // either leaves the text without a mnemonic.
        const gunichar character =
            g_utf8_get_char_validated(text.data() + i + 1, gssize(text.size() - i - 1));
        if (character == gunichar(-1) || character == gunichar(-2))
        {
            return std::nullopt;
        }
        return character;
    }
    return std::nullopt;
}

} // namespace

bool MatchesMnemonic(HWND hwnd, USHORT character)
{
    // The extra byte is for the terminating zero; the resize then trims the string to the length
    // actually copied.
    std::string text(std::size_t(WinQueryWindowTextLength(hwnd)) + 1, '\0');
    text.resize(std::size_t(WinQueryWindowText(hwnd, LONG(text.size()), text.data())));
    const std::optional<gunichar> mnemonic = Mnemonic(text);
    // Both sides are lowercased, so "~Yes" matches y and Y; a character of 0 matches nothing.
    return mnemonic && character != 0 &&
           g_unichar_tolower(*mnemonic) == g_unichar_tolower(gunichar(character));
}

} // namespace pm::look
