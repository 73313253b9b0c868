// Font names, the advance cache, GpiCharStringAt and WinDrawText.
#include "MemoryPS.h"
#include "gpi/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using gpitest::MemoryPS;

namespace
{

FONTMETRICS Metrics(HPS hps)
{
    FONTMETRICS metrics{};
    EXPECT_TRUE(GpiQueryFontMetrics(hps, sizeof(metrics), &metrics));
    return metrics;
}

std::shared_ptr<platform::gpi::Font> FontFor(const char* nameSize, int scale = 1)
{
    return platform::gpi::Font::Get(*platform::gpi::ParseFontNameSize(nameSize), scale);
}

struct MappingCase
{
    const char* name;
    const char* family;
    int points;
    bool bold, italic;
};

TEST(FontNameTest, NamesMapToInstalledFamilies)
{
    const MappingCase cases[] = {
        {"8.Helv", "Liberation Sans", 8, false, false},
        {"10.Helvetica Bold", "Liberation Sans", 10, true, false},
        {"12.Times New Roman Italic", "Liberation Serif", 12, false, true},
        {"18.Tms Rmn Bold Italic", "Liberation Serif", 18, true, true},
        {"9.Courier", "Liberation Mono", 9, false, false},
    };
    for (const MappingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto name = platform::gpi::ParseFontNameSize(c.name);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->points, c.points);
        EXPECT_EQ(name->bold, c.bold);
        EXPECT_EQ(name->italic, c.italic);
        MemoryPS ps(2, 2);
        ASSERT_TRUE(GpiSetFontNameSize(ps.hps(), c.name));
        const FONTMETRICS metrics = Metrics(ps.hps());
        EXPECT_STREQ(metrics.szFamilyname, c.family);
        EXPECT_EQ(metrics.lEmHeight, std::lround(c.points * 96.0 / 72.0));
        EXPECT_EQ(metrics.lMaxBaselineExt, metrics.lMaxAscender + metrics.lMaxDescender);
        EXPECT_GT(metrics.lAveCharWidth, 0);
    }
}

TEST(FontNameTest, MalformedNamesAreRefused)
{
    MemoryPS ps(2, 2);
    for (const char* name :
         {"Helv", "0.Helv", "x.Helv", "8.", "8. ", ".Helv", "-3.Helv", "99999999999.Helv"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(GpiSetFontNameSize(ps.hps(), name));
    }
    EXPECT_FALSE(GpiSetFontNameSize(ps.hps(), nullptr));
    EXPECT_STREQ(Metrics(ps.hps()).szFacename, "Helv"); // the default stays
}

TEST(FontNameTest, LargerSizesMeasureWider)
{
    EXPECT_LT(FontFor("8.Helv")->TextWidth("Search"), FontFor("18.Helv")->TextWidth("Search"));
    EXPECT_LT(FontFor("8.Helv")->Height(), FontFor("18.Helv")->Height());
}

// The widths used for layout come from the cache of single advances; they
// must agree with what Pango lays out and draws.
TEST(AdvanceCacheTest, AgreesWithPangoWithinAPixel)
{
    const char* fonts[] = {"8.Helv", "10.Helv Bold", "12.Times New Roman Italic", "9.Courier"};
    const char* texts[] = {"Searching Files...",
                           "Name",
                           "AVAVAV Wolf ffi fl",
                           "Größe: 1.234 Bytes",
                           "naïve café – déjà vu",
                           "C:\\OS2\\DLL\\*.*",
                           "iiiiiiiiiiiiiiiiiiiiiiii",
                           "WWWWWWWW",
                           ""};
    for (const char* fontName : fonts)
    {
        for (int scale : {1, 2})
        {
            auto font = FontFor(fontName, scale);
            for (const char* text : texts)
            {
                SCOPED_TRACE(testing::Message() << fontName << " @" << scale << ": " << text);
                EXPECT_NEAR(font->TextWidth(text), font->LayoutWidth(text), 1);
            }
        }
    }
}

// The pieces of a valid UTF-8 text, one character each.
std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < text.size();)
    {
        std::size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        {
            ++end;
        }
        pieces.push_back(text.substr(i, end - i));
        i = end;
    }
    return pieces;
}

// ASCII runs, other characters and the changes between them all add up.
TEST(AdvanceCacheTest, TextsMeasureAsTheSumOfTheirCharacters)
{
    const char* texts[] = {"plain name.txt",
                           "Größe",
                           "ab\xC3\xA9"
                           "cd",
                           "\xE2\x80\x93 first",
                           "last \xC3\xA9",
                           "tab\there ~!@#$%^&*()_+{}|",
                           ""};
    for (const char* fontName : {"8.Helv", "11.Times New Roman", "9.Courier"})
    {
        auto font = FontFor(fontName);
        for (const std::string text : texts)
        {
            SCOPED_TRACE(testing::Message() << fontName << ": " << text);
            double sum = 0;
            for (const std::string& character : Characters(text))
            {
                sum += font->TextAdvance(character);
            }
            EXPECT_EQ(font->TextAdvance(text), sum);
        }
    }
}

TEST(AdvanceCacheTest, DigitsWidthIsTheWidthOfSoManyDigits)
{
    for (const char* fontName : {"8.Helv", "10.Helv Bold", "12.Times New Roman Italic"})
    {
        SCOPED_TRACE(fontName);
        auto font = FontFor(fontName);
        const std::string digits = "90817263544536271809";
        for (std::size_t count = 1; count <= digits.size(); ++count)
        {
            if (const std::optional<LONG> width = font->DigitsWidth(count))
            {
                EXPECT_EQ(*width, font->TextWidth(digits.substr(0, count)));
            }
            else
            {
                bool differ = false;
                for (char digit = '1'; digit <= '9'; ++digit)
                {
                    differ = differ ||
                             font->TextAdvance(std::string(1, digit)) != font->TextAdvance("0");
                }
                EXPECT_TRUE(differ);
            }
        }
    }
}

TEST(AdvanceCacheTest, InvalidUtf8MeasuresAsReplacementCharacters)
{
    auto font = FontFor("8.Helv");
    EXPECT_EQ(font->TextWidth("a\xFF"
                              "b"),
              font->TextWidth("a\xEF\xBF\xBD"
                              "b"));
    EXPECT_EQ(platform::gpi::SanitizeUtf8("\xC0\x80x"), "\xEF\xBF\xBD\xEF\xBF\xBDx");
}

TEST(GpiTextTest, TextBoxAndCurrentPosition)
{
    MemoryPS ps(60, 20);
    auto font = FontFor("8.Helv");
    POINTL box[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(ps.hps(), 5, "Hello", TXTBOX_COUNT, box));
    EXPECT_EQ(box[TXTBOX_CONCAT].x, font->TextWidth("Hello"));
    EXPECT_EQ(box[TXTBOX_CONCAT].y, 0);
    EXPECT_EQ(box[TXTBOX_TOPLEFT].y, font->Ascent());
    EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT].y, -font->Descent());
    EXPECT_FALSE(GpiQueryTextBox(ps.hps(), 5, "Hello", 6, box));

    GpiSetColor(ps.hps(), RGB_BLACK);
    const POINTL start{2, 6};
    ASSERT_EQ(GpiCharStringAt(ps.hps(), &start, 5, "Hello"), GPI_OK);
    POINTL position{};
    GpiQueryCurrentPosition(ps.hps(), &position);
    EXPECT_EQ(position.x, 2 + font->TextWidth("Hello"));
    EXPECT_EQ(position.y, 6);
    // Ink lies between the descent and the ascent around the baseline.
    int ink = 0;
    for (LONG y = 0; y < 20; ++y)
    {
        for (LONG x = 0; x < 60; ++x)
        {
            if (ps.Rgb(x, y) != RGB_WHITE)
            {
                ++ink;
                EXPECT_GE(y, 6 - font->Descent());
                EXPECT_LT(y, 6 + font->Ascent());
                EXPECT_GE(x, 2);
                EXPECT_LT(x, position.x + 1);
            }
        }
    }
    EXPECT_GT(ink, 20);
}

struct AlignmentCase
{
    ULONG flags;
    int column; // 0 left, 1 centre, 2 right
    int row;    // 0 top, 1 centre, 2 bottom
};

TEST(WinDrawTextTest, QueryExtentFollowsTheAlignment)
{
    const AlignmentCase cases[] = {
        {DT_LEFT | DT_TOP, 0, 0},     {DT_CENTER | DT_TOP, 1, 0},     {DT_RIGHT | DT_TOP, 2, 0},
        {DT_LEFT | DT_VCENTER, 0, 1}, {DT_CENTER | DT_VCENTER, 1, 1}, {DT_RIGHT | DT_BOTTOM, 2, 2},
    };
    MemoryPS ps(2, 2);
    auto font = FontFor("8.Helv");
    const LONG width = font->TextWidth("Go!");
    const RECTL area{10, 20, 110, 60};
    for (const AlignmentCase& c : cases)
    {
        SCOPED_TRACE(c.flags);
        RECTL rect = area;
        EXPECT_EQ(WinDrawText(ps.hps(), -1, "Go!", &rect, 0, 0, c.flags | DT_QUERYEXTENT), 3);
        EXPECT_EQ(rect.xRight - rect.xLeft, width);
        EXPECT_EQ(rect.yTop - rect.yBottom, font->Height());
        const LONG lefts[] = {10, 10 + (100 - width) / 2, 110 - width};
        const LONG bottoms[] = {60 - font->Height(), 20 + (40 - font->Height()) / 2, 20};
        EXPECT_EQ(rect.xLeft, lefts[c.column]);
        EXPECT_EQ(rect.yBottom, bottoms[c.row]);
    }
}

TEST(WinDrawTextTest, MnemonicMarksAreNotMeasured)
{
    MemoryPS ps(2, 2);
    auto font = FontFor("8.Helv");
    struct Case
    {
        const char* text;
        const char* shown;
    };
    for (const Case& c : {Case{"~Search", "Search"}, Case{"Se~arch", "Search"}, Case{"a~~b", "a~b"},
                          Case{"~a~b", "ab"}, Case{"end~", "end"}})
    {
        SCOPED_TRACE(c.text);
        RECTL rect{0, 0, 200, 40};
        WinDrawText(ps.hps(), -1, c.text, &rect, 0, 0, DT_MNEMONIC | DT_QUERYEXTENT);
        EXPECT_EQ(rect.xRight - rect.xLeft, font->TextWidth(c.shown));
    }
    RECTL rect{0, 0, 200, 40};
    WinDrawText(ps.hps(), -1, "~Search", &rect, 0, 0, DT_QUERYEXTENT);
    EXPECT_EQ(rect.xRight - rect.xLeft, font->TextWidth("~Search"));
}

TEST(WinDrawTextTest, MnemonicUnderlinesTheMarkedCharacter)
{
    MemoryPS ps(80, 20);
    auto font = FontFor("8.Helv");
    RECTL rect{3, 0, 80, 20};
    ASSERT_EQ(WinDrawText(ps.hps(), -1, "Fi~nd", &rect, RGB_BLACK, RGB_WHITE, DT_MNEMONIC), 5);
    const LONG baseline = 20 - font->Ascent();
    const LONG start = 3 + font->TextWidth("Fi");
    const LONG end = 3 + font->TextWidth("Fin");
    for (LONG x = 0; x < 80; ++x)
    {
        const bool under = x >= start && x < end;
        EXPECT_EQ(ps.Rgb(x, baseline - 1) == RGB_BLACK, under) << x;
    }
}

TEST(WinDrawTextTest, UnderscoreRunsUnderTheWholeText)
{
    MemoryPS ps(80, 20);
    auto font = FontFor("8.Helv");
    RECTL rect{3, 0, 80, 20};
    ASSERT_EQ(WinDrawText(ps.hps(), -1, "Find", &rect, RGB_BLACK, RGB_WHITE, DT_UNDERSCORE), 4);
    const LONG baseline = 20 - font->Ascent();
    const LONG end = 3 + font->TextWidth("Find");
    for (LONG x = 0; x < 80; ++x)
    {
        EXPECT_EQ(ps.Rgb(x, baseline - 1) == RGB_BLACK, x >= 3 && x < end) << x;
    }
}

TEST(WinDrawTextTest, WordBreakDrawsTheWordsThatFit)
{
    MemoryPS ps(2, 2);
    auto font = FontFor("8.Helv");
    const LONG width = font->TextWidth("Hello big");
    const std::string text = "Hello big  world";
    RECTL rect{0, 0, width, 30};
    EXPECT_EQ(WinDrawText(ps.hps(), -1, text.c_str(), &rect, 0, 0, DT_WORDBREAK | DT_QUERYEXTENT),
              11); // "Hello big" and the two spaces
    EXPECT_EQ(rect.xRight - rect.xLeft, width);
    rect = RECTL{0, 0, width, 30};
    EXPECT_EQ(WinDrawText(ps.hps(), -1, "world", &rect, 0, 0, DT_WORDBREAK | DT_QUERYEXTENT), 5);
    // A single word wider than the rectangle is still taken whole.
    rect = RECTL{0, 0, 3, 30};
    EXPECT_EQ(WinDrawText(ps.hps(), -1, "Hello big", &rect, 0, 0, DT_WORDBREAK | DT_QUERYEXTENT),
              6);
    // A line ends at a line break; the break is consumed.
    rect = RECTL{0, 0, 200, 30};
    EXPECT_EQ(WinDrawText(ps.hps(), -1, "ab\r\ncd", &rect, 0, 0, DT_QUERYEXTENT), 4);
    EXPECT_EQ(rect.xRight - rect.xLeft, font->TextWidth("ab"));
    // Without DT_WORDBREAK the whole line is taken.
    rect = RECTL{0, 0, 3, 30};
    EXPECT_EQ(WinDrawText(ps.hps(), 9, "Hello big", &rect, 0, 0, DT_QUERYEXTENT), 9);
}

TEST(WinDrawTextTest, HalftoneDrawsOnlyEveryOtherPixel)
{
    MemoryPS plain(60, 20);
    MemoryPS halftoned(60, 20);
    RECTL rect{0, 0, 60, 20};
    WinDrawText(plain.hps(), -1, "MMMM", &rect, RGB_BLACK, RGB_WHITE, DT_VCENTER);
    rect = RECTL{0, 0, 60, 20};
    WinDrawText(halftoned.hps(), -1, "MMMM", &rect, RGB_BLACK, RGB_WHITE, DT_VCENTER | DT_HALFTONE);
    int kept = 0;
    for (LONG y = 0; y < 20; ++y)
    {
        for (LONG x = 0; x < 60; ++x)
        {
            const bool shown = (x + y) % 2 == 0;
            const LONG expected = shown ? plain.Rgb(x, y) : RGB_WHITE;
            EXPECT_EQ(halftoned.Rgb(x, y), expected) << x << "," << y;
            kept += shown && plain.Rgb(x, y) != RGB_WHITE;
        }
    }
    EXPECT_GT(kept, 10);
}

int CountColor(const MemoryPS& ps, LONG rgb, const RECTL& r)
{
    int n = 0;
    for (LONG y = r.yBottom; y < r.yTop; ++y)
    {
        for (LONG x = r.xLeft; x < r.xRight; ++x)
        {
            n += ps.Rgb(x, y) == rgb;
        }
    }
    return n;
}

TEST(WinDrawTextTest, BackMixDecidesWhetherTheCellsArePainted)
{
    constexpr LONG kRed = 0xFF0000;
    constexpr LONG kBlue = 0x0000FF;
    for (LONG mix : {BM_LEAVEALONE, BM_OVERPAINT})
    {
        SCOPED_TRACE(mix);
        MemoryPS ps(60, 20, 1, kRed);
        GpiSetBackMix(ps.hps(), mix);
        RECTL extent{0, 0, 60, 20};
        WinDrawText(ps.hps(), -1, "Text", &extent, RGB_BLACK, kBlue, DT_QUERYEXTENT);
        RECTL rect{0, 0, 60, 20};
        WinDrawText(ps.hps(), -1, "Text", &rect, RGB_BLACK, kBlue, 0);
        const RECTL all{0, 0, 60, 20};
        if (mix == BM_LEAVEALONE)
        {
            EXPECT_EQ(CountColor(ps, kBlue, all), 0);
            EXPECT_GT(CountColor(ps, kRed, extent), 0);
        }
        else
        {
            EXPECT_EQ(CountColor(ps, kRed, extent), 0);
            EXPECT_GT(CountColor(ps, kBlue, extent), 0);
        }
        EXPECT_LT(CountColor(ps, kBlue, all), 60 * 20);
    }
}

TEST(WinDrawTextTest, EraseRectFillsTheRectangleAndTextIsClippedToIt)
{
    MemoryPS ps(40, 20);
    RECTL rect{5, 5, 15, 15};
    WinDrawText(ps.hps(), -1, "WWWWWWWW", &rect, RGB_BLACK, 0x00FF00, DT_ERASERECT | DT_VCENTER);
    for (LONG y = 0; y < 20; ++y)
    {
        for (LONG x = 0; x < 40; ++x)
        {
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            if (!inside)
            {
                EXPECT_EQ(ps.Rgb(x, y), RGB_WHITE) << x << "," << y;
            }
        }
    }
    EXPECT_GT(CountColor(ps, 0x00FF00, RECTL{5, 5, 15, 15}), 0);
}

struct ShownCase
{
    std::string text;
    std::string shown;
};

// Names as a Linux disk holds them: the private-use forms of the characters
// a DOS name cannot hold read as those characters; controls and separators
// become their pictures; all else stays (the bidirectional controls too,
// which are drawn as marks).
const ShownCase kShownCases[] = {
    {"meeting 10\uF03A30.txt", "meeting 10:30.txt"},
    {"\uF05C\uF03A\uF02A\uF03F\uF022\uF03C\uF03E\uF07C", "\\:*?\"<>|"},
    {"\uF041\uF02F\uE000\uF8FF", "\uF041\uF02F\uE000\uF8FF"},
    {"new\nline.txt", "new\u240Aline.txt"},
    {"tab\there\r", "tab\u2409here\u240D"},
    {std::string("nul\0.\x1B.\x7F", 8), "nul\u2400.\u241B.\u2421"},
    {"report\u202Efdp.exe", "report\u202Efdp.exe"},
    {"c1\u0085\u009Bend", "c1\uFFFD\uFFFDend"},
    {"para\u2028graph\u2029", "para\u2424graph\u2424"},
    {"Größe – déjà vu \u05D0\u05D1 \u0627", "Größe – déjà vu \u05D0\u05D1 \u0627"},
    {"bad\xFF", "bad\uFFFD"},
};

TEST(ShownTextTest, NamesAreShownAsTheyReadAndMeasuredSo)
{
    auto font = FontFor("8.Helv");
    for (const ShownCase& c : kShownCases)
    {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(platform::gpi::ShownText(c.text), c.shown);
        EXPECT_EQ(font->TextWidth(c.text), font->TextWidth(c.shown));
        EXPECT_EQ(font->LayoutWidth(c.text), font->LayoutWidth(c.shown));
    }
}

// The pixels of a text drawn at the left of a white strip.
std::vector<LONG> Drawn(const std::string& text, ULONG flags = DT_SINGLELINE)
{
    MemoryPS ps(200, 20);
    RECTL rect{2, 0, 200, 20};
    WinDrawText(ps.hps(), LONG(text.size()), text.data(), &rect, RGB_BLACK, RGB_WHITE,
                DT_VCENTER | flags);
    std::vector<LONG> pixels;
    for (LONG y = 0; y < ps.cy(); ++y)
    {
        for (LONG x = 0; x < ps.cx(); ++x)
        {
            pixels.push_back(ps.Rgb(x, y));
        }
    }
    return pixels;
}

TEST(ShownTextTest, EachNameDrawsAsItsShownForm)
{
    for (const ShownCase& c : kShownCases)
    {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Drawn(c.text), Drawn(c.shown));
    }
}

// Pairs a name could pass itself off as before: an override that turned
// "fdp.exe" round, a line end that hid the rest, a mark that vanished, a
// right-to-left first letter that put the extension in front.
TEST(ShownTextTest, NoNameDrawsLikeAnother)
{
    struct Pair
    {
        std::string name, other;
        bool onEveryLine; // also where a line end ends the line
    };
    const Pair pairs[] = {
        {"report\u202Efdp.exe", "reportexe.pdf", true},
        {"report\u202Efdp.exe", "reportfdp.exe", true},
        {"a\u200Fb.txt", "ab.txt", true},
        {"re\u200Bport.txt", "report.txt", true},
        {"re\u00ADport.txt", "report.txt", true},
        {"\u05D0.txt", "txt.\u05D0", true},
        {"new\nline.txt", "new", false},
    };
    for (const Pair& pair : pairs)
    {
        SCOPED_TRACE(pair.name);
        EXPECT_NE(Drawn(pair.name), Drawn(pair.other));
        if (pair.onEveryLine)
        {
            EXPECT_NE(Drawn(pair.name, 0), Drawn(pair.other, 0));
        }
    }
}

// Each invisible character shows as a mark of its own, so no two names that
// differ in one look alike; an override turns nothing round.
TEST(ShownTextTest, InvisibleCharactersDrawAsMarksOfTheirOwn)
{
    const std::string invisible[] = {"\n",     "\r",     "\t",     "\x1B",   "\x7F",
                                     "\u2028", "\u200E", "\u200F", "\u202D", "\u202E",
                                     "\u2066", "\u2069", "\u061C", "\u00AD", "\u200B",
                                     "\u2060", "\uFEFF", " ",      ""};
    std::vector<std::vector<LONG>> drawn;
    for (const std::string& c : invisible)
    {
        drawn.push_back(Drawn("a" + c + "b"));
    }
    for (std::size_t i = 0; i < drawn.size(); ++i)
    {
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
        {
            EXPECT_NE(drawn[i], drawn[j]) << i << " " << j;
        }
    }
    // "RLO" and "LRO" take the same box; what follows is drawn alike.
    auto font = FontFor("8.Helv");
    ASSERT_EQ(font->TextWidth("\u202E"), font->TextWidth("\u202D"));
    const std::vector<LONG> right = Drawn("\u202Efdp.exe");
    const std::vector<LONG> left = Drawn("\u202Dfdp.exe");
    const std::size_t after = std::size_t(2 + font->TextWidth("\u202E"));
    for (std::size_t at = 0; at < right.size(); at += 200)
    {
        EXPECT_TRUE(std::equal(right.begin() + at + after, right.begin() + at + 200,
                               left.begin() + at + after))
            << "row " << at / 200;
    }
    EXPECT_NE(right, left);
}

TEST(WinDrawTextTest, SingleLineTakesTheWholeTextWithItsLineEnds)
{
    MemoryPS ps(2, 2);
    auto font = FontFor("8.Helv");
    for (const std::string text : {"new\nline.txt", "ab\r\ncd", "end\n"})
    {
        SCOPED_TRACE(text);
        RECTL rect{0, 0, 3, 30};
        EXPECT_EQ(WinDrawText(ps.hps(), -1, text.c_str(), &rect, 0, 0,
                              DT_SINGLELINE | DT_WORDBREAK | DT_QUERYEXTENT),
                  LONG(text.size()));
        EXPECT_EQ(rect.xRight - rect.xLeft, font->TextWidth(platform::gpi::ShownText(text)));
    }
    // Without it a text still ends at its first line end.
    RECTL rect{0, 0, 200, 30};
    EXPECT_EQ(WinDrawText(ps.hps(), -1, "new\nline.txt", &rect, 0, 0, DT_QUERYEXTENT), 4);
    EXPECT_EQ(rect.xRight - rect.xLeft, font->TextWidth("new"));
}

} // namespace
