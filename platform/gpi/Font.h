// Fonts chosen by presentation-parameter names, measured through a cache of
// glyph advances and drawn with Pango.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <cairo.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::gpi
{

// "8.Helv", "18.Times New Roman Italic": the point size, the face as named,
// and its attributes.
struct FontName
{
    int points = 0;
    std::string face;
    bool bold = false;
    bool italic = false;
};
std::optional<FontName> ParseFontNameSize(std::string_view nameSize);

// The installed families a face name maps to, best first, as a Pango family
// list ("Liberation Sans,DejaVu Sans,sans-serif").
std::string FamilyListFor(std::string_view face);

// Text at 96 logical dpi, drawn on surfaces of one scale. Fonts are shared;
// one process-wide lock serialises their use of Pango and their caches.
class Font
{
public:
    // The font of a name at a scale; fonts are cached, so asking again is cheap.
    static std::shared_ptr<Font> Get(const FontName& name, int scale);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const FontName& Name() const { return name_; }
    // The installed family Pango chose.
    const std::string& Family() const { return family_; }
    // Logical pixels, rounded up.
    LONG Ascent() const { return ascent_; }
    LONG Descent() const { return descent_; }
    LONG Height() const { return ascent_ + descent_; }
    LONG AverageCharWidth() const { return averageWidth_; }
    LONG EmHeight() const { return emHeight_; }

    // The width of a UTF-8 text in logical pixels (rounded up) from the cached
    // advances of its characters; invalid bytes measure as U+FFFD.
    LONG TextWidth(std::string_view utf8) const;
    // The same without rounding, in Pango units.
    double TextAdvance(std::string_view utf8) const;
    // What TextWidth gives a number of so many decimal digits, when all ten
    // digits have one advance; none when they differ.
    std::optional<LONG> DigitsWidth(std::size_t digits) const;
    // The width Pango's own layout gives the text, in logical pixels, rounded
    // up: the reference the advance cache is held to.
    LONG LayoutWidth(std::string_view utf8) const;

    // Draws the text with its baseline's start at (x, baseline) of cairo's
    // current user space, which must be unflipped logical pixels.
    void Draw(cairo_t* cr, double x, double baseline, std::string_view utf8) const;

private:
    Font(FontName name, int scale);
    double Advance(char32_t character) const;
    // A mark's box with its short name; the Pango lock held.
    void DrawMark(cairo_t* cr, double x, double baseline, std::string_view name) const;
    // Fills the advances of U+0001 to U+007F once; the Pango lock held.
    void LearnAscii() const;

    struct Pango;
    FontName name_;
    int scale_;
    std::unique_ptr<Pango> pango_;
    std::string family_;
    LONG ascent_ = 0;
    LONG descent_ = 0;
    LONG averageWidth_ = 0;
    LONG emHeight_ = 0;
    mutable double asciiAdvances_[128];
    // Set once asciiUnits_ holds the advances of U+0001 to U+007F (whole Pango
    // units) and digitUnits_ theirs of the digits (-1: they differ); from
    // then on the three are read without the lock.
    mutable std::atomic<bool> asciiKnown_{false};
    mutable std::int32_t asciiUnits_[128] = {};
    mutable std::int32_t digitUnits_ = -1;
    mutable std::unordered_map<char32_t, double> advances_;
};

// Valid UTF-8 for Pango: every invalid byte becomes U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// What is drawn for a character: the private-use form of a character a DOS
// name cannot hold (U+F000 + \ : * ? " < > |) as that character; control
// characters as their control pictures (U+2400 to U+241F, U+2421), line and
// paragraph separators as U+2424, C1 controls as U+FFFD; every other
// character as it is. The control pictures, the bidirectional controls and
// the characters that take no room (soft hyphen, zero width space, word
// joiner, byte order mark) are drawn as their short names in a box ("LF",
// "ESC", "NL", "RLO", "ZWSP") and never reorder their neighbours, so that no
// text hides a part of itself, breaks its line or turns round.
char32_t ShownCharacter(char32_t c);
// The text as it is drawn and measured: valid UTF-8, each character as
// ShownCharacter gives it.
std::string ShownText(std::string_view text);

} // namespace platform::gpi
