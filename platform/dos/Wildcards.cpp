#include "dos/Wildcards.h"

#include "dos/CaseFold.h"

#include <cstddef>

namespace dosfs
{
namespace
{

// The length of the UTF-8 sequence at text[i]; 1 for a byte that starts none.
std::size_t CharacterLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 1;
    if (text.size() - i < length)
    {
        return 1;
    }
    for (std::size_t k = 1; k < length; ++k)
    {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        {
            return 1;
        }
    }
    return length;
}

// Both sides already folded. On a mismatch the last '*' takes one more
// character and the rest is tried again.
bool Glob(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            starPattern = ++p;
            starName = n;
        }
        else if (p < pattern.size() && pattern[p] == '?')
        {
            ++p;
            n += CharacterLength(name, n);
        }
        else if (p < pattern.size() && pattern[p] == name[n])
        {
            ++p;
            ++n;
        }
        else if (starPattern != std::string_view::npos)
        {
            starName += CharacterLength(name, starName);
            n = starName;
            p = starPattern;
        }
        else
        {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
    {
        ++p;
    }
    return p == pattern.size();
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

NamePattern MakePattern(std::string_view pattern)
{
    NamePattern made;
    made.everything = pattern == "*" || pattern == "*.*";
    if (!made.everything)
    {
        made.folded = FoldName(pattern);
    }
    return made;
}

bool Matches(const NamePattern& pattern, std::string_view name)
{
    if (pattern.everything)
    {
        return true;
    }
    const std::string folded = FoldName(name);
    const std::string_view wanted = pattern.folded;
    if (Glob(wanted, folded))
    {
        return true;
    }
    if (EndsWith(wanted, ".*"))
    {
        return Glob(wanted.substr(0, wanted.size() - 2), folded);
    }
    if (EndsWith(wanted, ".") && !EndsWith(wanted, "..") && wanted.size() > 1)
    {
        return folded.find('.') == std::string::npos &&
               Glob(wanted.substr(0, wanted.size() - 1), folded);
    }
    return false;
}

} // namespace dosfs
