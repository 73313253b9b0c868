// The message compiler: message sources become message files, help sources help libraries.
//
// Message source: one section per message, "[NUMBER]" and the text below it. The text keeps its
// lines as they are to show in the message box; it is stored with "\r\n" at its end.
//
// Help source: an optional "title: ..." directive (the title of the library), then one section
// per panel, "[PANEL] Panel title" and the text below it. Blank lines separate paragraphs; the
// lines of a paragraph are joined with single blanks, except that a line starting with "- " is a
// list item and starts a line of its own (its continuation lines are joined to it).
//
// See platform/msgfmt.h for the files written.
#pragma once

#include "tools/common/SectionFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools::msgc
{

struct Message
{
    std::uint16_t number = 0;
    std::string text; // as stored, ending with "\r\n"
};

struct HelpPanelSource
{
    std::uint16_t id = 0;
    std::string title;
    std::string text; // flowed lines separated by "\n", paragraphs by an empty line
};

struct HelpSource
{
    std::string title;
    std::vector<HelpPanelSource> panels;
};

// The messages of a source in ascending order; errors go to the diagnostics.
std::vector<Message> ReadMessages(std::string_view source, Diagnostics& diagnostics);

// The library of a source with its panels in ascending order; errors go to the diagnostics.
HelpSource ReadHelp(std::string_view source, Diagnostics& diagnostics);

// The files, from messages and panels with distinct numbers in any order.
std::vector<std::byte> WriteMessageFile(std::span<const Message> messages);
std::vector<std::byte> WriteHelpLibrary(const HelpSource& help);

struct CompileResult
{
    std::vector<std::byte> bytes; // empty when there are diagnostics
    std::vector<Diagnostic> diagnostics;

    bool Succeeded() const { return diagnostics.empty(); }
};

enum class SourceKind
{
    Messages,
    Help,
};

// "messages" or "help", as the command line names them.
std::optional<SourceKind> SourceKindFromName(std::string_view name);

// Source text in, file bytes or diagnostics out. The file name only labels the diagnostics.
CompileResult Compile(SourceKind kind, std::string_view source, std::string_view fileName);

} // namespace tools::msgc
