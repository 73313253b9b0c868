// Text: font selection, measuring, GpiCharStringAt and WinDrawText.
#include "gpi/Font.h"
#include "gpi/Objects.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace platform::gpi
{

namespace
{

// Turns the text calls of the API into cairo drawing on a presentation space, and answers
// questions about how large the text will be. Each entry point checks its arguments first, then
// does its work inside WithPS, which supplies the result to return when the handle gives no
// presentation space. The font kept in that space is what the calls share: one call sets it, the
// others measure and draw with it, and a default is filled in on first use. WinDrawText runs a
// pipeline: cut one line from the text, strip its mnemonic marks, place it in the rectangle, then
// paint background, glyphs and rules in that order.
constexpr const char* kDefaultFont = "8.Helv";

// Selects the default font on the first use and keeps it in the space, so later calls measure and
// draw with the same one. The parse result is dereferenced unchecked, so kDefaultFont must stay a
// string that ParseFontNameSize accepts.
const Font& FontOf(PresentationSpace& ps)
{
    if (!ps.font)
    {
        ps.font = Font::Get(*ParseFontNameSize(kDefaultFont), ps.scale);
    }
    return *ps.font;
}

// The view points into the caller's buffer and owns nothing. A count of zero or more is taken as
// given, with no search for a terminator; -1 means the text is null-terminated. A null pointer
// passes only with count 0, and other negative counts give no value.
std::optional<std::string_view> TextArgument(LONG count, PCSZ text)
{
    if (text == nullptr)
    {
        return count == 0 ? std::optional<std::string_view>("") : std::nullopt;
    }
    if (count < 0)
    {
        return count == -1 ? std::optional<std::string_view>(text) : std::nullopt;
    }
    return std::string_view(text, std::size_t(count));
}

// Text of one line with the mnemonic marks taken out.
struct DisplayText
{
    std::string text;
    // Stays npos when nothing is to be underlined. The offset counts bytes in the stripped text,
    // not in the source.
    std::size_t mnemonic = std::string::npos; // byte offset of the underlined character
};

// "Save ~As" becomes "Save As" with mnemonic 5, and "a~~b" becomes "a~b" with no mnemonic.
DisplayText WithoutMnemonics(std::string_view source, bool mnemonic)
{
    DisplayText display;
    if (!mnemonic)
    {
        display.text = source;
        return display;
    }
    for (std::size_t i = 0; i < source.size(); ++i)
    {
        if (source[i] != '~')
        {
            display.text += source[i];
            continue;
        }
        // The doubled mark has to be tested first, or its first tilde would be taken for a
        // mnemonic.
        if (i + 1 < source.size() && source[i + 1] == '~')
        {
            display.text += '~';
            ++i;
        }
        else if (display.mnemonic == std::string::npos && i + 1 < source.size())
        {
            // The marked character is appended on the next pass, so its offset is the present
            // length. Only the first mark counts; later single marks, and one at the very end, are
            // dropped.
            display.mnemonic = display.text.size();
        }
    }
    return display;
}

// Counts the lead byte plus the continuation bytes (10xxxxxx) after it: the bytes C3 A9 give 2.
// The offset must lie inside the text, which holds for a mnemonic because a mark is recorded only
// when a character follows it.
std::size_t Utf8Length(std::string_view text, std::size_t offset)
{
    std::size_t end = offset + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    {
        ++end;
    }
    return end - offset;
}

struct Line
{
    std::string_view source; // the part drawn
    // Can exceed the size of source, because it also counts a line end or the spaces skipped at a
    // break.
    std::size_t consumed;    // bytes of the text this call uses up
};

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The line up to its end, or with word breaking the words that fit the width.
Line TakeLine(std::string_view text, const Font& font, LONG width, bool wordBreak, bool mnemonic)
{
    std::size_t end = 0;
    while (end < text.size() && !IsLineEnd(text[end]))
    {
        ++end;
    }
    std::size_t consumed = end;
    if (end < text.size())
    {
        // CR LF is one line end of two bytes; a lone CR or LF is one byte. "ab\r\ncd" draws "ab"
        // and consumes 4.
        consumed += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    }
    const std::string_view whole = text.substr(0, end);
    // Measures the text as it will be shown, so mnemonic marks add no width.
    auto fits = [&](std::string_view part)
    { return font.TextWidth(WithoutMnemonics(part, mnemonic).text) <= width; };
    if (!wordBreak || fits(whole))
    {
        return {whole, consumed};
    }
    // The longest run of whole words that fits; at least the first word.
    std::size_t best = std::string_view::npos;
    for (std::size_t i = 1; i < end; ++i)
    {
        // A candidate break is the first space after a word. With "one two three" and room for
        // "one two", breaks 3 and 7 both fit, so 7 is kept and 8 bytes are consumed.
        if (whole[i] == ' ' && whole[i - 1] != ' ')
        {
            if (!fits(whole.substr(0, i)))
            {
                break;
            }
            best = i;
        }
    }
    // Not even the first word fits. It is taken anyway, up to the first space, or the whole line
    // if there is none, so the caller still moves forward; the excess is clipped when drawn.
    if (best == std::string_view::npos)
    {
        best = whole.find(' ');
        if (best == std::string_view::npos)
        {
            return {whole, consumed};
        }
    }
    // The spaces at the break are consumed but not drawn, so the next line starts with a word.
    std::size_t next = best;
    while (next < end && whole[next] == ' ')
    {
        ++next;
    }
    return {whole.substr(0, best), next};
}

struct Placement
{
    LONG x;
    LONG baseline;
    RECTL extent;
};

// Works with y growing upwards. Text sits at the left and top unless flags say otherwise;
// DT_CENTER wins over DT_RIGHT, and DT_VCENTER over DT_BOTTOM. A width of 40 centred between 10
// and 110 starts at 10 + 60 / 2 = 40. Text wider than the rectangle overhangs it, and the caller
// has to clip.
Placement Place(const RECTL& rect, const Font& font, LONG width, ULONG flags)
{
    LONG x = rect.xLeft;
    if (flags & DT_CENTER)
    {
        x = rect.xLeft + (rect.xRight - rect.xLeft - width) / 2;
    }
    else if (flags & DT_RIGHT)
    {
        x = rect.xRight - width;
    }
    LONG bottom = rect.yTop - font.Height();
    if (flags & DT_VCENTER)
    {
        bottom = rect.yBottom + (rect.yTop - rect.yBottom - font.Height()) / 2;
    }
    else if (flags & DT_BOTTOM)
    {
        bottom = rect.yBottom;
    }
    // The baseline lies one descent above the bottom of the text cell.
    return {x, bottom + font.Descent(), RECTL{x, bottom, x + width, bottom + font.Height()}};
}

void FillRect(cairo_t* cr, const RECTL& rect, LONG rgb)
{
    // An empty or inverted rectangle paints nothing, as with the background of an empty string.
    if (rect.xLeft >= rect.xRight || rect.yBottom >= rect.yTop)
    {
        return;
    }
    SetSourceRgb(cr, rgb);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft,
                    rect.yTop - rect.yBottom);
    cairo_fill(cr);
}

// Draws text whose baseline starts at (x, baseline) of the flipped user space.
void DrawString(cairo_t* cr, const Surface& surface, const Font& font, LONG x, LONG baseline,
                std::string_view text)
{
    cairo_save(cr);
    // Under the flipped matrix the glyphs would come out upside down, so text is drawn in device
    // space with y converted by hand: on a surface 100 high, baseline 30 becomes 70.
    cairo_identity_matrix(cr);
    font.Draw(cr, x, double(surface.Height() - baseline), text);
    cairo_restore(cr);
}

} // namespace

} // namespace platform::gpi

using namespace platform::gpi;

BOOL GpiSetFontNameSize(HPS hps, PCSZ pszNameSize)
{
    if (pszNameSize == nullptr)
    {
        return FALSE;
    }
    // The name is parsed before the space is touched, so a malformed one leaves the selected font
    // as it was.
    auto name = ParseFontNameSize(pszNameSize);
    if (!name)
    {
        return FALSE;
    }
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      ps.font = Font::Get(*name, ps.scale);
                      return TRUE;
                  });
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, FONTMETRICS* pfmMetrics)
{
    if (pfmMetrics == nullptr || lMetricsLength < LONG(sizeof(FONTMETRICS)))
    {
        return FALSE;
    }
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      const Font& font = FontOf(ps);
                      // Starts zeroed, so the fields not set below read as zero, and the caller's
                      // structure is written only once all is filled in.
                      FONTMETRICS metrics{};
                      auto copy = [](char* target, const std::string& text)
                      {
                          // At most 31 bytes are copied, which leaves the terminator a place at
                          // index 31 at the latest.
                          const std::size_t n = std::min(text.size(), std::size_t(31));
                          std::memcpy(target, text.data(), n);
                          target[n] = '\0';
                      };
                      copy(metrics.szFamilyname, font.Family());
                      copy(metrics.szFacename, font.Name().face);
                      metrics.lEmHeight = font.EmHeight();
                      metrics.lMaxAscender = font.Ascent();
                      metrics.lMaxDescender = font.Descent();
                      metrics.lMaxBaselineExt = font.Height();
                      metrics.lAveCharWidth = font.AverageCharWidth();
                      metrics.lMaxCharInc = font.TextWidth("W");
                      *pfmMetrics = metrics;
                      return TRUE;
                  });
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptl, LONG lCount, PCSZ pchString)
{
    auto text = TextArgument(lCount, pchString);
    // A negative count is refused here, including the -1 that TextArgument would accept.
    if (pptl == nullptr || !text || lCount < 0)
    {
        return GPI_ERROR;
    }
    return WithPS(
        hps, GPI_ERROR,
        [&](PresentationSpace& ps) -> LONG
        {
            const Font& font = FontOf(ps);
            auto fore = ResolveColor(ps, ps.color, true);
            auto back = ResolveColor(ps, ps.backColor, false);
            CairoPtr cr = DrawingContext(ps);
            if (!cr || !fore || !back)
            {
                return GPI_ERROR;
            }
            const LONG width = font.TextWidth(*text);
            // The point travels as an empty rectangle because WithinDrawingRange is applied to
            // rectangles.
            const RECTL start = WithinDrawingRange(RECTL{pptl->x, pptl->y, pptl->x, pptl->y});
            const POINTL at = ToSurface(ps, POINTL{start.xLeft, start.yBottom});
            if (ps.backMix == BM_OVERPAINT)
            {
                FillRect(cr.get(),
                         {at.x, at.y - font.Descent(), at.x + width, at.y + font.Ascent()}, *back);
            }
            SetSourceRgb(cr.get(), *fore);
            DrawString(cr.get(), *ps.surface, font, at.x, at.y, *text);
            // Moves the current position to the end of the text, in the caller's coordinates. The
            // sum is formed in long long and capped, since a start near the largest LONG would
            // otherwise overflow. A failed call leaves the position alone.
            ps.position = {
                static_cast<LONG>(std::min<long long>(static_cast<long long>(pptl->x) + width,
                                                      std::numeric_limits<LONG>::max())),
                pptl->y};
            return GPI_OK;
        });
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, POINTL* aptlPoints)
{
    auto text = TextArgument(lCount1, pchString);
    // The upper bound on lCount2 keeps the copy below inside the five-point box.
    if (!text || lCount1 < 0 || aptlPoints == nullptr || lCount2 <= 0 || lCount2 > TXTBOX_COUNT)
    {
        return FALSE;
    }
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      const Font& font = FontOf(ps);
                      const LONG width = font.TextWidth(*text);
                      // Points are relative to the start of the baseline: top left, bottom left,
                      // top right, bottom right, then where the next text would start. Ascent 12,
                      // descent 4 and width 50 give (0,12), (0,-4), (50,12), (50,-4), (50,0). A
                      // smaller lCount2 gets the first ones.
                      const POINTL box[TXTBOX_COUNT] = {{0, font.Ascent()},
                                                        {0, -font.Descent()},
                                                        {width, font.Ascent()},
                                                        {width, -font.Descent()},
                                                        {width, 0}};
                      std::copy(box, box + lCount2, aptlPoints);
                      return TRUE;
                  });
}

// Draws one line per call and returns the bytes it used, so a caller shows longer text by
// advancing by that amount and calling again. Zero means failure, or that there was no text.
LONG WinDrawText(HPS hps, LONG lCount, PCSZ pchText, RECTL* prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd)
{
    auto text = TextArgument(lCount, pchText);
    if (!text || prcl == nullptr)
    {
        return 0;
    }
    return WithPS(
        hps, 0,
        [&](PresentationSpace& ps) -> LONG
        {
            const Font& font = FontOf(ps);
            const bool mnemonic = flCmd & DT_MNEMONIC;
            const RECTL bounded = WithinDrawingRange(*prcl);
            // DT_SINGLELINE takes the whole text, line ends included, and so overrides
            // DT_WORDBREAK.
            const Line line = (flCmd & DT_SINGLELINE)
                                  ? Line{*text, text->size()}
                                  : TakeLine(*text, font, bounded.xRight - bounded.xLeft,
                                             flCmd & DT_WORDBREAK, mnemonic);
            const DisplayText display = WithoutMnemonics(line.source, mnemonic);
            const LONG width = font.TextWidth(display.text);
            const RECTL box = WithinDrawingRange(ToSurface(ps, bounded));
            const Placement place = Place(box, font, width, flCmd);
            // A query answers before colours and a drawing context are needed; it replaces the
            // caller's rectangle with the text's extent and paints nothing.
            if (flCmd & DT_QUERYEXTENT)
            {
                *prcl = FromSurface(ps, place.extent);
                return LONG(line.consumed);
            }

            auto fore = ResolveColor(ps, clrFore, true);
            auto back = ResolveColor(ps, clrBack, false);
            CairoPtr cr = DrawingContext(ps);
            if (!cr || !fore || !back)
            {
                return 0;
            }
            // DT_ERASERECT fills the whole rectangle, while BM_OVERPAINT further down fills only
            // the cell behind the text.
            if (flCmd & DT_ERASERECT)
            {
                FillRect(cr.get(), box, *back);
            }
            cairo_new_path(cr.get());
            cairo_rectangle(cr.get(), box.xLeft, box.yBottom, box.xRight - box.xLeft,
                            box.yTop - box.yBottom);
            // From here on nothing is painted outside the rectangle, which cuts off text that
            // Place let overhang.
            cairo_clip(cr.get());
            if (ps.backMix == BM_OVERPAINT)
            {
                FillRect(cr.get(), place.extent, *back);
            }
            const bool halftone = flCmd & DT_HALFTONE;
            if (halftone)
            {
                // Glyphs and rules are collected in a group so that one mask thins them all
                // together; the backgrounds, painted earlier, stay solid.
                cairo_push_group(cr.get());
            }
            SetSourceRgb(cr.get(), *fore);
            DrawString(cr.get(), *ps.surface, font, place.x, place.baseline, display.text);
            if (display.mnemonic != std::string::npos)
            {
                const std::string_view shown = display.text;
                // The underline spans the difference of two prefix widths. For "Save As" with
                // offset 5 it runs from the width of "Save " to that of "Save A".
                const LONG start = font.TextWidth(shown.substr(0, display.mnemonic));
                const LONG end = font.TextWidth(
                    shown.substr(0, display.mnemonic + Utf8Length(shown, display.mnemonic)));
                FillRect(cr.get(),
                         {place.x + start, place.baseline - 1, place.x + end, place.baseline},
                         *fore);
            }
            if (flCmd & DT_UNDERSCORE)
            {
                FillRect(cr.get(), {place.x, place.baseline - 1, place.x + width, place.baseline},
                         *fore);
            }
            if (flCmd & DT_STRIKEOUT)
            {
                // The line sits a third of the ascent above the baseline: with ascent 12 it fills
                // the row from 4 to 5.
                const LONG middle = place.baseline + font.Ascent() / 3;
                FillRect(cr.get(), {place.x, middle, place.x + width, middle + 1}, *fore);
            }
            if (halftone)
            {
                cairo_pop_group_to_source(cr.get());
                cairo_pattern_t* mask = CreateHalftoneMask(ps.scale);
                cairo_mask(cr.get(), mask);
                cairo_pattern_destroy(mask);
            }
            return LONG(line.consumed);
        });
}
