// Font names to installed fonts, the advance cache, and drawing with Pango.
#include "gpi/Font.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <pango/pangocairo.h>
#include <tuple>
#include <vector>

namespace platform::gpi
{

namespace
{

constexpr double kLogicalDpi = 96.0;
constexpr double kPointsPerInch = 72.0;
// Widths come from single advances, so the layout must not kern or join.
constexpr const char* kFeatures = "kern 0, liga 0, clig 0";

std::mutex& PangoMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ')
    {
        text.remove_suffix(1);
    }
    return text;
}

// One context per scale, on a font map of our own (Pango's default map
// belongs to the calling thread).
PangoContext* MeasuringContext(int scale)
{
    static PangoFontMap* fontMap = pango_cairo_font_map_new();
    static std::map<int, PangoContext*> contexts;
    auto found = contexts.find(scale);
    if (found != contexts.end())
    {
        return found->second;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    PangoContext* context = pango_font_map_create_context(fontMap);
    // Left to right whatever the first letter, so that a name starting in a
    // right-to-left script keeps its order against the others.
    pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
    pango_cairo_update_context(cr, context);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    pango_cairo_context_set_resolution(context, kLogicalDpi);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    contexts.emplace(scale, context);
    return context;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = lead < 0x80         ? 1
                 : (lead >> 5) == 6  ? 2
                 : (lead >> 4) == 14 ? 3
                 : (lead >> 3) == 30 ? 4
                                     : 0;
    if (length == 0 || i + std::size_t(length) > text.size())
    {
        ++i;
        return 0xFFFD;
    }
    char32_t value = length == 1 ? lead : (lead & (0x7F >> length));
    for (int k = 1; k < length; ++k)
    {
        const unsigned char next = byte(i + std::size_t(k));
        if ((next & 0xC0) != 0x80)
        {
            ++i;
            return 0xFFFD;
        }
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    {
        ++i;
        return 0xFFFD;
    }
    i += std::size_t(length);
    return value;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += char(c);
    }
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The private-use forms U+F000 + c that the file calls give the characters
// a DOS name cannot hold.
bool IsPrivateFormOfNameCharacter(char32_t c)
{
    constexpr std::u32string_view kNameCharacters = U"\\:*?\"<>|";
    return c >= 0xF000 && c < 0xF080 &&
           kNameCharacters.find(c - 0xF000) != std::u32string_view::npos;
}

constexpr char32_t kControlPictures = 0x2400; // SYMBOL FOR NULL; U+2421 for DELETE
constexpr char32_t kNewlineSymbol = 0x2424;   // SYMBOL FOR NEWLINE
constexpr char32_t kReplacementCharacter = 0xFFFD;

} // namespace

char32_t ShownCharacter(char32_t c)
{
    if (IsPrivateFormOfNameCharacter(c))
    {
        return c - 0xF000;
    }
    if (c < 0x20)
    {
        return kControlPictures + c;
    }
    if (c == 0x7F)
    {
        return kControlPictures + 0x21;
    }
    if (c == 0x2028 || c == 0x2029)
    {
        return kNewlineSymbol;
    }
    if (c >= 0x80 && c < 0xA0)
    {
        return kReplacementCharacter;
    }
    return c;
}

std::string ShownText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        AppendUtf8(out, ShownCharacter(DecodeUtf8(text, i)));
    }
    return out;
}

std::string SanitizeUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        AppendUtf8(out, DecodeUtf8(text, i));
    }
    return out;
}

std::optional<FontName> ParseFontNameSize(std::string_view nameSize)
{
    const std::size_t dot = nameSize.find('.');
    if (dot == std::string_view::npos || dot == 0)
    {
        return std::nullopt;
    }
    FontName name;
    const char* end = nameSize.data() + dot;
    auto [rest, error] = std::from_chars(nameSize.data(), end, name.points);
    if (error != std::errc() || rest != end || name.points <= 0 || name.points > 500)
    {
        return std::nullopt;
    }
    std::string_view face = Trim(nameSize.substr(dot + 1));
    // Attributes are the trailing words.
    for (;;)
    {
        const std::size_t space = face.rfind(' ');
        if (space == std::string_view::npos)
        {
            break;
        }
        const std::string_view word = face.substr(space + 1);
        if (EqualsIgnoringCase(word, "Bold"))
        {
            name.bold = true;
        }
        else if (EqualsIgnoringCase(word, "Italic"))
        {
            name.italic = true;
        }
        else
        {
            break;
        }
        face = Trim(face.substr(0, space));
    }
    if (face.empty())
    {
        return std::nullopt;
    }
    name.face = std::string(face);
    return name;
}

std::string FamilyListFor(std::string_view face)
{
    static const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> aliases = {
        {{"Helv", "Helvetica", "System Proportional", "WarpSans", "System VIO"},
         "Liberation Sans,DejaVu Sans,sans-serif"},
        {{"Times New Roman", "Tms Rmn", "Times", "Times Roman"},
         "Liberation Serif,DejaVu Serif,serif"},
        {{"Courier", "Courier New", "System Monospaced"},
         "Liberation Mono,DejaVu Sans Mono,monospace"},
    };
    for (const auto& [names, families] : aliases)
    {
        for (std::string_view alias : names)
        {
            if (EqualsIgnoringCase(alias, face))
            {
                return std::string(families);
            }
        }
    }
    // Any other name is asked for as it is, with the sans face behind it.
    return std::string(face) + ",Liberation Sans,DejaVu Sans,sans-serif";
}

namespace
{

// A control picture or a bidirectional control is drawn as its short name
// in a small box, the same on every machine whatever its fonts hold: the
// name in type of this fraction of the font's size, padded inside the box
// and apart from its neighbours.
constexpr double kMarkTypeSize = 0.75;
constexpr int kMarkPadding = 2;
constexpr int kMarkGap = 1;

// The short name of a control picture ("NUL" to "US", "SP", "DEL", "NL"), of
// a bidirectional control ("LRM", "RLO", "PDI", ...) or of an invisible
// character ("SHY", "ZWSP", "WJ", "BOM"); empty for every other character.
std::string_view MarkName(char32_t c)
{
    static constexpr std::string_view kPictures[] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",  "VT",
        "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
        "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP",  "DEL"};
    // The bidirectional controls, and the characters that take no room and
    // join nothing, which would let "re<ZWSP>port" pass for "report".
    static constexpr std::pair<char32_t, std::string_view> kInvisible[] = {
        {0x061C, "ALM"}, {0x200E, "LRM"},  {0x200F, "RLM"}, {0x202A, "LRE"},
        {0x202B, "RLE"}, {0x202C, "PDF"},  {0x202D, "LRO"}, {0x202E, "RLO"},
        {0x2066, "LRI"}, {0x2067, "RLI"},  {0x2068, "FSI"}, {0x2069, "PDI"},
        {0x00AD, "SHY"}, {0x200B, "ZWSP"}, {0x2060, "WJ"},  {0xFEFF, "BOM"}};
    if (c >= kControlPictures && c < kControlPictures + std::size(kPictures))
    {
        return kPictures[c - kControlPictures];
    }
    if (c == kNewlineSymbol)
    {
        return "NL";
    }
    for (const auto& [control, name] : kInvisible)
    {
        if (c == control)
        {
            return name;
        }
    }
    return "";
}

// Calls run for each stretch of a shown text without marks and mark for the
// name of each mark, in the order of the text. The marks are drawn by
// themselves, so that no bidirectional control reaches a layout.
template <typename Run, typename Mark>
void ForEachPiece(std::string_view shown, const Run& run, const Mark& mark)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < shown.size();)
    {
        const std::size_t at = i;
        const std::string_view name = MarkName(DecodeUtf8(shown, i));
        if (name.empty())
        {
            continue;
        }
        if (at > start)
        {
            run(shown.substr(start, at - start));
        }
        mark(name);
        start = i;
    }
    if (start < shown.size())
    {
        run(shown.substr(start));
    }
}

double LogicalWidth(PangoLayout* layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return logical.width;
}

} // namespace

struct Font::Pango
{
    PangoContext* context = nullptr;
    PangoFontDescription* description = nullptr;
    PangoFontDescription* markDescription = nullptr;
    PangoAttrList* attributes = nullptr;

    ~Pango()
    {
        for (PangoFontDescription* font : {description, markDescription})
        {
            if (font != nullptr)
            {
                pango_font_description_free(font);
            }
        }
        if (attributes != nullptr)
        {
            pango_attr_list_unref(attributes);
        }
    }

    // A layout of a text already in its shown form.
    PangoLayout* Layout(std::string_view shown, bool mark = false) const
    {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, mark ? markDescription : description);
        pango_layout_set_attributes(layout, attributes);
        pango_layout_set_auto_dir(layout, FALSE);
        pango_layout_set_text(layout, shown.data(), int(shown.size()));
        return layout;
    }

    // The advance of a shown text without marks, in Pango units.
    double RunAdvance(std::string_view shown) const
    {
        PangoLayout* layout = Layout(shown);
        const double advance = LogicalWidth(layout);
        g_object_unref(layout);
        return advance;
    }

    // The advance of a mark's box: whole pixels, in Pango units.
    double MarkAdvance(std::string_view name) const
    {
        PangoLayout* layout = Layout(name, true);
        const double width = std::ceil(LogicalWidth(layout) / PANGO_SCALE);
        g_object_unref(layout);
        return (width + 2 * (kMarkPadding + kMarkGap)) * PANGO_SCALE;
    }
};

std::shared_ptr<Font> Font::Get(const FontName& name, int scale)
{
    std::lock_guard lock(PangoMutex());
    static std::map<std::tuple<int, std::string, bool, bool, int>, std::shared_ptr<Font>> fonts;
    auto key = std::make_tuple(name.points, name.face, name.bold, name.italic, scale);
    auto found = fonts.find(key);
    if (found != fonts.end())
    {
        return found->second;
    }
    std::shared_ptr<Font> font(new Font(name, scale));
    fonts.emplace(std::move(key), font);
    return font;
}

Font::Font(FontName name, int scale)
    : name_(std::move(name)), scale_(scale), pango_(std::make_unique<Pango>())
{
    pango_->context = MeasuringContext(scale_);
    pango_->description = pango_font_description_new();
    pango_font_description_set_family(pango_->description, FamilyListFor(name_.face).c_str());
    pango_font_description_set_weight(pango_->description,
                                      name_.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(pango_->description,
                                     name_.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    const double pixels = name_.points * kLogicalDpi / kPointsPerInch;
    pango_font_description_set_absolute_size(pango_->description, pixels * PANGO_SCALE);
    pango_->attributes = pango_attr_list_new();
    pango_attr_list_insert(pango_->attributes, pango_attr_font_features_new(kFeatures));
    pango_->markDescription = pango_font_description_copy(pango_->description);
    pango_font_description_set_weight(pango_->markDescription, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(pango_->markDescription, PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(pango_->markDescription,
                                             pixels * kMarkTypeSize * PANGO_SCALE);

    if (PangoFont* font = pango_context_load_font(pango_->context, pango_->description))
    {
        PangoFontDescription* chosen = pango_font_describe(font);
        if (const char* family = pango_font_description_get_family(chosen))
        {
            family_ = family;
        }
        pango_font_description_free(chosen);
        g_object_unref(font);
    }
    PangoFontMetrics* metrics =
        pango_context_get_metrics(pango_->context, pango_->description, nullptr);
    ascent_ = LONG(std::ceil(double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE));
    descent_ = LONG(std::ceil(double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE));
    averageWidth_ = LONG(
        std::lround(double(pango_font_metrics_get_approximate_char_width(metrics)) / PANGO_SCALE));
    pango_font_metrics_unref(metrics);
    emHeight_ = LONG(std::lround(pixels));
    std::fill(std::begin(asciiAdvances_), std::end(asciiAdvances_), -1.0);
}

Font::~Font() = default;

double Font::Advance(char32_t character) const
{
    if (character < 128 && asciiAdvances_[character] >= 0)
    {
        return asciiAdvances_[character];
    }
    if (character >= 128)
    {
        auto found = advances_.find(character);
        if (found != advances_.end())
        {
            return found->second;
        }
    }
    const char32_t shown = ShownCharacter(character);
    const std::string_view mark = MarkName(shown);
    std::string text;
    AppendUtf8(text, shown);
    const double advance = mark.empty() ? pango_->RunAdvance(text) : pango_->MarkAdvance(mark);
    if (character < 128)
    {
        asciiAdvances_[character] = advance;
    }
    else
    {
        advances_.emplace(character, advance);
    }
    return advance;
}

void Font::LearnAscii() const
{
    if (asciiKnown_.load(std::memory_order_relaxed))
    {
        return;
    }
    for (char32_t character = 1; character < 128; ++character)
    {
        // Advances are logical widths of layouts: whole units.
        asciiUnits_[character] = std::int32_t(Advance(character));
    }
    digitUnits_ = asciiUnits_[U'0'];
    for (char32_t digit = U'1'; digit <= U'9'; ++digit)
    {
        if (asciiUnits_[digit] != digitUnits_)
        {
            digitUnits_ = -1;
        }
    }
    asciiKnown_.store(true, std::memory_order_release);
}

namespace
{

bool IsKnownAscii(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value != 0 && value < 0x80;
}

} // namespace

double Font::TextAdvance(std::string_view utf8) const
{
    std::int64_t units = 0;
    std::size_t i = 0;
    if (asciiKnown_.load(std::memory_order_acquire))
    {
        for (; i < utf8.size() && IsKnownAscii(utf8[i]); ++i)
        {
            units += asciiUnits_[static_cast<unsigned char>(utf8[i])];
        }
        if (i == utf8.size())
        {
            return double(units);
        }
    }
    std::lock_guard lock(PangoMutex());
    LearnAscii();
    double total = double(units);
    while (i < utf8.size())
    {
        total += Advance(DecodeUtf8(utf8, i));
    }
    return total;
}

std::optional<LONG> Font::DigitsWidth(std::size_t digits) const
{
    if (!asciiKnown_.load(std::memory_order_acquire))
    {
        std::lock_guard lock(PangoMutex());
        LearnAscii();
    }
    if (digitUnits_ < 0)
    {
        return std::nullopt;
    }
    return LONG((std::int64_t(digits) * digitUnits_ + PANGO_SCALE - 1) / PANGO_SCALE);
}

LONG Font::TextWidth(std::string_view utf8) const
{
    return LONG(std::ceil(TextAdvance(utf8) / PANGO_SCALE));
}

LONG Font::LayoutWidth(std::string_view utf8) const
{
    std::lock_guard lock(PangoMutex());
    double width = 0;
    ForEachPiece(
        ShownText(utf8), [&](std::string_view run) { width += pango_->RunAdvance(run); },
        [&](std::string_view mark) { width += pango_->MarkAdvance(mark); });
    return LONG(std::ceil(width / PANGO_SCALE));
}

void Font::Draw(cairo_t* cr, double x, double baseline, std::string_view utf8) const
{
    std::lock_guard lock(PangoMutex());
    ForEachPiece(
        ShownText(utf8),
        [&](std::string_view run)
        {
            PangoLayout* layout = pango_->Layout(run);
            const double layoutBaseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
            cairo_move_to(cr, x, baseline - layoutBaseline);
            pango_cairo_show_layout(cr, layout);
            x += LogicalWidth(layout) / PANGO_SCALE;
            g_object_unref(layout);
        },
        [&](std::string_view mark)
        {
            DrawMark(cr, x, baseline, mark);
            x += pango_->MarkAdvance(mark) / PANGO_SCALE;
        });
}

void Font::DrawMark(cairo_t* cr, double x, double baseline, std::string_view name) const
{
    const double width = pango_->MarkAdvance(name) / PANGO_SCALE - 2 * kMarkGap;
    const double top = baseline - std::round(ascent_ * 0.8);
    const double bottom = baseline + std::round(descent_ * 0.6);
    const double left = std::round(x) + kMarkGap;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, left + 0.5, top + 0.5, width - 1, bottom - top - 1);
    cairo_stroke(cr);
    PangoLayout* layout = pango_->Layout(name, true);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double textWidth = double(logical.width) / PANGO_SCALE;
    const double textHeight = double(logical.height) / PANGO_SCALE;
    cairo_move_to(cr, std::round(left + (width - textWidth) / 2),
                  std::round(top + (bottom - top - textHeight) / 2));
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

} // namespace platform::gpi
