#include "platform/msgfmt.h"
#include "tools/common/ByteWriter.h"
#include "tools/msgc/Msgc.h"
#include "tools/msgc/TextPool.h"

#include <algorithm>
#include <array>
#include <map>

namespace tools::msgc
{

namespace
{

constexpr std::string_view kTitleDirective = "title";
constexpr std::string_view kListItem = "- ";

std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
    {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The flowed lines of one paragraph: its source lines joined with single blanks, where a list
// item starts a line of its own.
std::string Paragraph(std::span<const TextLine> lines)
{
    std::string paragraph;
    for (const TextLine& line : lines)
    {
        const std::string_view text = TrimBlanks(line.text);
        if (!paragraph.empty())
        {
            paragraph += text.starts_with(kListItem) ? '\n' : ' ';
        }
        paragraph += text;
    }
    return paragraph;
}

std::string PanelText(const std::vector<TextLine>& lines)
{
    std::string text;
    auto begin = lines.begin();
    while (begin != lines.end())
    {
        const auto end = std::find_if(
            begin, lines.end(), [](const TextLine& line) { return TrimBlanks(line.text).empty(); });
        if (begin != end)
        {
            text += text.empty() ? "" : "\n\n";
            text += Paragraph(std::span(begin, end));
        }
        begin = end == lines.end() ? end : end + 1;
    }
    return text;
}

// Checks one section and returns its panel, or nothing when it has errors.
std::optional<HelpPanelSource> ReadPanel(const Section& section, Diagnostics& diagnostics)
{
    const std::string id = std::to_string(section.number);
    if (section.number < res::kFirstHelpPanel)
    {
        diagnostics.Error(section.line, "help panel number " + id + " is out of range (" +
                                            std::to_string(res::kFirstHelpPanel) + "-" +
                                            std::to_string(res::kLastHelpPanel) + ")");
        return std::nullopt;
    }
    bool valid = true;
    if (section.title.empty())
    {
        diagnostics.Error(section.line, "help panel " + id + " has no title");
        valid = false;
    }
    if (section.text.empty())
    {
        diagnostics.Error(section.line, "help panel " + id + " has no text");
        valid = false;
    }
    if (!valid)
    {
        return std::nullopt;
    }
    return HelpPanelSource{section.number, section.title, PanelText(section.text)};
}

} // namespace

HelpSource ReadHelp(std::string_view source, Diagnostics& diagnostics)
{
    const SectionFile file = ParseSectionFile(source, diagnostics);
    const std::array<std::string_view, 1> directives{kTitleDirective};
    CheckDirectives(file, directives, diagnostics);

    HelpSource help;
    help.title = DirectiveValue(file, kTitleDirective);
    std::map<std::uint16_t, int> firstLine;
    for (const Section& section : file.sections)
    {
        const auto [first, inserted] = firstLine.emplace(section.number, section.line);
        if (!inserted)
        {
            diagnostics.Error(section.line,
                              "duplicate help panel " + std::to_string(section.number) +
                                  " (first defined on line " + std::to_string(first->second) + ")");
            continue;
        }
        if (auto panel = ReadPanel(section, diagnostics))
        {
            help.panels.push_back(std::move(*panel));
        }
    }
    std::sort(help.panels.begin(), help.panels.end(),
              [](const HelpPanelSource& a, const HelpPanelSource& b) { return a.id < b.id; });
    return help;
}

std::vector<std::byte> WriteHelpLibrary(const HelpSource& help)
{
    std::vector<const HelpPanelSource*> sorted;
    for (const HelpPanelSource& panel : help.panels)
    {
        sorted.push_back(&panel);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const HelpPanelSource* a, const HelpPanelSource* b) { return a->id < b->id; });

    TextPool texts(res::kHelpLibraryHeaderSize + sorted.size() * res::kHelpPanelEntrySize);
    const TextPool::Ref title = texts.Add(help.title);
    std::vector<std::pair<TextPool::Ref, TextPool::Ref>> refs;
    for (const HelpPanelSource* panel : sorted)
    {
        const TextPool::Ref panelTitle = texts.Add(panel->title);
        refs.emplace_back(panelTitle, texts.Add(panel->text));
    }

    ByteWriter file;
    file.U32(res::kHelpLibraryMagic);
    file.U16(res::kHelpLibraryVersion);
    file.U16(0);
    file.U32(static_cast<std::uint32_t>(texts.End()));
    file.U32(title.offset);
    file.U32(title.length);
    file.U32(static_cast<std::uint32_t>(sorted.size()));
    for (std::size_t i = 0; i < sorted.size(); ++i)
    {
        file.U16(sorted[i]->id);
        file.U16(0);
        file.U32(refs[i].first.offset);
        file.U32(refs[i].first.length);
        file.U32(refs[i].second.offset);
        file.U32(refs[i].second.length);
    }
    file.Text(texts.Texts());
    return file.Take();
}

} // namespace tools::msgc
