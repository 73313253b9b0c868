// DOS wildcard patterns against names, checked against a plain model of
// the matching and against what must hold for any pattern. The input is a
// pattern, a line end, and a name.
#include "Checks.h"
#include "dos/CaseFold.h"
#include "dos/Wildcards.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using fuzzcheck::Require;

bool HasWildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

// "README." also names README, as long as the name has no extension.
bool MatchesWithoutExtension(std::string_view pattern, std::string_view name)
{
    return pattern.size() > 1 && pattern.ends_with('.') && !pattern.ends_with("..") &&
           name.find('.') == std::string_view::npos &&
           dosfs::SameNameIgnoringCase(pattern.substr(0, pattern.size() - 1), name);
}

// The length of the UTF-8 sequence at text[i], as the matcher steps over
// names: 1 for a byte that starts none.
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

// Every way of matching tried, remembered by position: the slow and plain
// model of the glob, over names already folded.
class ModelGlob
{
public:
    ModelGlob(std::string_view pattern, std::string_view name)
        : pattern_(pattern), name_(name), known_((pattern.size() + 1) * (name.size() + 1), 0)
    {
    }

    bool Run() { return From(0, 0); }

private:
    bool From(std::size_t p, std::size_t n)
    {
        char& known = known_[p * (name_.size() + 1) + n];
        if (known == 0)
        {
            known = Compute(p, n) ? 1 : 2;
        }
        return known == 1;
    }

    bool Compute(std::size_t p, std::size_t n)
    {
        const bool nameLeft = n < name_.size();
        if (p == pattern_.size())
        {
            return !nameLeft;
        }
        if (pattern_[p] == '*')
        {
            return From(p + 1, n) || (nameLeft && From(p, n + CharacterLength(name_, n)));
        }
        if (pattern_[p] == '?')
        {
            return nameLeft && From(p + 1, n + CharacterLength(name_, n));
        }
        return nameLeft && pattern_[p] == name_[n] && From(p + 1, n + 1);
    }

    std::string_view pattern_;
    std::string_view name_;
    std::vector<char> known_;
};

bool ModelMatches(std::string_view pattern, std::string_view name)
{
    if (pattern == "*" || pattern == "*.*")
    {
        return true;
    }
    const std::string wanted = dosfs::FoldName(pattern);
    const std::string folded = dosfs::FoldName(name);
    const std::string_view w = wanted;
    if (ModelGlob(w, folded).Run())
    {
        return true;
    }
    if (w.ends_with(".*"))
    {
        return ModelGlob(w.substr(0, w.size() - 2), folded).Run();
    }
    return w.size() > 1 && w.ends_with('.') && !w.ends_with("..") &&
           folded.find('.') == std::string::npos &&
           ModelGlob(w.substr(0, w.size() - 1), folded).Run();
}

std::string SwapAsciiCase(std::string_view text)
{
    std::string swapped(text);
    for (char& c : swapped)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
        else if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return swapped;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view pattern = input.substr(0, lineEnd);
    const std::string_view name =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    const dosfs::NamePattern made = dosfs::MakePattern(pattern);
    const bool matches = dosfs::Matches(made, name);

    if (pattern.size() * name.size() <= 1 << 16)
    {
        Require(matches == ModelMatches(pattern, name));
    }

    Require(dosfs::Matches(dosfs::MakePattern("*"), name));
    Require(dosfs::Matches(dosfs::MakePattern("*.*"), name));
    // Every character of a pattern matches itself, wildcards included.
    Require(dosfs::Matches(made, pattern));
    Require(dosfs::Matches(made, SwapAsciiCase(pattern)));
    Require(dosfs::Matches(dosfs::MakePattern(SwapAsciiCase(pattern)), pattern));
    if (!HasWildcards(pattern))
    {
        Require(matches == (dosfs::SameNameIgnoringCase(pattern, name) ||
                            MatchesWithoutExtension(pattern, name)));
    }
    if (!HasWildcards(name))
    {
        Require(dosfs::Matches(dosfs::MakePattern(std::string(name) + "*"), name));
        Require(dosfs::Matches(dosfs::MakePattern("*" + std::string(name)), name));
    }
    return 0;
}
