#include "tools/common/SectionFile.h"

#include "platform/codepage.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tools
{

void Diagnostics::Error(int line, std::string message)
{
    list_.push_back(Diagnostic{file_, line, std::move(message)});
}

namespace
{

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr unsigned kLargestSectionNumber = 65535;

bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimEnd(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view Trim(std::string_view text)
{
    text = TrimEnd(text);
    while (!text.empty() && IsBlankChar(text.front()))
    {
        text.remove_prefix(1);
    }
    return text;
}

// The lines of the source without their line ends and trailing blanks.
std::vector<std::string_view> SplitLines(std::string_view source)
{
    if (source.starts_with(kByteOrderMark))
    {
        source.remove_prefix(kByteOrderMark.size());
    }
    std::vector<std::string_view> lines;
    while (!source.empty())
    {
        const std::size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        if (line.ends_with('\r'))
        {
            line.remove_suffix(1);
        }
        lines.push_back(TrimEnd(line));
        if (end == std::string_view::npos)
        {
            break;
        }
        source.remove_prefix(end + 1);
    }
    return lines;
}

bool IsHeader(std::string_view line)
{
    return line.starts_with('[');
}
bool IsComment(std::string_view line)
{
    return line.starts_with('#');
}
bool IsOutsideText(std::string_view line)
{
    return line.empty() || IsComment(line);
}

struct Header
{
    std::uint16_t number = 0;
    std::string title;
};

std::optional<Header> ParseHeader(std::string_view line, int lineNumber, Diagnostics& diagnostics)
{
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
    {
        diagnostics.Error(lineNumber, "unterminated header");
        return std::nullopt;
    }
    const std::string_view digits = Trim(line.substr(1, close - 1));
    if (digits.empty())
    {
        diagnostics.Error(lineNumber, "missing section number");
        return std::nullopt;
    }
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        diagnostics.Error(lineNumber, "invalid section number '" + std::string(digits) + "'");
        return std::nullopt;
    }
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size() ||
        number > kLargestSectionNumber)
    {
        diagnostics.Error(lineNumber,
                          "section number " + std::string(digits) + " is out of range (0-65535)");
        return std::nullopt;
    }
    return Header{static_cast<std::uint16_t>(number), std::string(Trim(line.substr(close + 1)))};
}

bool IsDirectiveKeyChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// "key: value" with a key of letters, digits, '_' and '-' that starts with a letter.
std::optional<Directive> ParseDirective(std::string_view line, int lineNumber)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
    {
        return std::nullopt;
    }
    const std::string_view key = line.substr(0, colon);
    const bool startsWithLetter =
        (key.front() >= 'a' && key.front() <= 'z') || (key.front() >= 'A' && key.front() <= 'Z');
    if (!startsWithLetter || !std::all_of(key.begin(), key.end(), IsDirectiveKeyChar))
    {
        return std::nullopt;
    }
    return Directive{lineNumber, std::string(key), std::string(Trim(line.substr(colon + 1)))};
}

void AddDirective(SectionFile& file, Directive directive, Diagnostics& diagnostics)
{
    const bool seen = std::any_of(file.directives.begin(), file.directives.end(),
                                  [&](const Directive& d) { return d.key == directive.key; });
    if (seen)
    {
        diagnostics.Error(directive.line, "duplicate directive '" + directive.key + "'");
        return;
    }
    if (directive.value.empty())
    {
        diagnostics.Error(directive.line, "directive '" + directive.key + "' has no value");
        return;
    }
    file.directives.push_back(std::move(directive));
}

void HandlePreambleLine(SectionFile& file, std::string_view line, int lineNumber,
                        Diagnostics& diagnostics)
{
    if (IsOutsideText(line))
    {
        return;
    }
    if (auto directive = ParseDirective(line, lineNumber))
    {
        AddDirective(file, std::move(*directive), diagnostics);
        return;
    }
    diagnostics.Error(lineNumber, "text outside of a section");
}

std::string Unescape(std::string_view line)
{
    if (line.starts_with("\\[") || line.starts_with("\\#"))
    {
        line.remove_prefix(1);
    }
    return std::string(line);
}

struct RawLine
{
    int line;
    std::string_view text;
};

std::vector<TextLine> SectionText(const std::vector<RawLine>& lines)
{
    auto first = std::find_if(lines.begin(), lines.end(),
                              [](const RawLine& l) { return !IsOutsideText(l.text); });
    auto last = std::find_if(lines.rbegin(), lines.rend(),
                             [](const RawLine& l) { return !IsOutsideText(l.text); })
                    .base();
    std::vector<TextLine> text;
    for (auto it = first; it < last; ++it)
    {
        text.push_back(TextLine{it->line, Unescape(it->text)});
    }
    return text;
}

} // namespace

SectionFile ParseSectionFile(std::string_view source, Diagnostics& diagnostics)
{
    SectionFile file;
    const std::vector<std::string_view> lines = SplitLines(source);

    // The lines of the section being read. After a header that cannot be read, the lines up to
    // the next header are skipped: they belong to that section, not to the preamble.
    std::vector<RawLine> pending;
    bool inSection = false;
    bool skipping = false;
    auto finishSection = [&]
    {
        if (inSection)
        {
            file.sections.back().text = SectionText(pending);
        }
        pending.clear();
        inSection = false;
    };

    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const int lineNumber = static_cast<int>(i) + 1;
        const std::string_view line = lines[i];
        if (!IsValidUtf8(line))
        {
            diagnostics.Error(lineNumber, "invalid UTF-8");
            continue;
        }
        if (IsHeader(line))
        {
            finishSection();
            const auto header = ParseHeader(line, lineNumber, diagnostics);
            skipping = !header;
            if (header)
            {
                file.sections.push_back(Section{lineNumber, header->number, header->title, {}});
                inSection = true;
            }
            continue;
        }
        if (inSection)
        {
            pending.push_back(RawLine{lineNumber, line});
        }
        else if (!skipping && file.sections.empty())
        {
            HandlePreambleLine(file, line, lineNumber, diagnostics);
        }
    }
    finishSection();
    return file;
}

void CheckDirectives(const SectionFile& file, std::span<const std::string_view> knownKeys,
                     Diagnostics& diagnostics)
{
    for (const Directive& directive : file.directives)
    {
        if (std::find(knownKeys.begin(), knownKeys.end(), directive.key) == knownKeys.end())
        {
            diagnostics.Error(directive.line, "unknown directive '" + directive.key + "'");
        }
    }
}

std::string DirectiveValue(const SectionFile& file, std::string_view key)
{
    for (const Directive& directive : file.directives)
    {
        if (directive.key == key)
        {
            return directive.value;
        }
    }
    return {};
}

} // namespace tools
