#include "dos/CaseFold.h"

#include <algorithm>
#include <cstddef>
#include <glib.h>
#include <iterator>

namespace dosfs
{
namespace
{

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One well-formed UTF-8 sequence at the start of text: its length, or 0 when
// the bytes there are not one (stray continuation, overlong form, surrogate,
// beyond U+10FFFF, cut short).
std::size_t DecodeOne(std::string_view text, gunichar& character)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
    {
        character = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        character = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
        character = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
        character = lead & 0x07;
    }
    else
    {
        return 0;
    }
    if (text.size() < length)
    {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k)
    {
        const auto next = static_cast<unsigned char>(text[k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
        {
            return 0;
        }
        character = (character << 6) | (next & 0x3F);
    }
    return length;
}

// Upper then lower case is simple case folding for every character that has
// a case, titlecase letters and Greek final sigma included.
gunichar FoldCharacter(gunichar character)
{
    return g_unichar_tolower(g_unichar_toupper(character));
}

} // namespace

std::string FoldName(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    if (IsAscii(name))
    {
        std::transform(name.begin(), name.end(), std::back_inserter(folded), AsciiLower);
        return folded;
    }
    std::size_t i = 0;
    while (i < name.size())
    {
        gunichar character = 0;
        const std::size_t length = DecodeOne(name.substr(i), character);
        if (length == 0)
        {
            folded.push_back(name[i]);
            ++i;
            continue;
        }
        char encoded[6];
        const gint count = g_unichar_to_utf8(FoldCharacter(character), encoded);
        folded.append(encoded, static_cast<std::size_t>(count));
        i += length;
    }
    return folded;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() == b.size() && IsAscii(a) && IsAscii(b))
    {
        return std::equal(a.begin(), a.end(), b.begin(),
                          [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
    }
    return FoldName(a) == FoldName(b);
}

} // namespace dosfs
