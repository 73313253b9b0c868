// Line-based, sectioned source files, as the build tools read them.
//
//   # A comment.
//   title: Tandrel Help        directives, "key: value", before the first section only
//
//   [5000] Name                a header: the section number (0-65535) and an optional title
//   The text of the section: the lines up to the next header.
//
// A header is a line that starts with '['. Before the first section, blank lines and lines
// that start with '#' (comments) are skipped. Inside a section, the text runs from the first to
// the last line that is neither blank nor a comment; the lines around it are not part of it, the
// lines between keep exactly what they say, '#' lines included. A text line that has to start
// with '[' or '#' is written with a backslash in front ("\[", "\#"), which is dropped.
//
// Files are UTF-8 (a leading byte order mark is skipped); lines end in LF or CR LF; blanks and
// tabs at the end of a line are dropped. Every element keeps the number of the line it came from,
// and errors are reported as "FILE:LINE: error: WHAT".
#pragma once

#include "tools/common/Diagnostic.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools
{

// The errors found in one source file.
class Diagnostics
{
public:
    explicit Diagnostics(std::string file) : file_(std::move(file)) {}

    void Error(int line, std::string message);
    bool HasErrors() const { return !list_.empty(); }
    const std::vector<Diagnostic>& List() const { return list_; }
    std::vector<Diagnostic> Take() { return std::move(list_); }

private:
    std::string file_;
    std::vector<Diagnostic> list_;
};

struct TextLine
{
    int line = 0;
    std::string text;
};

struct Directive
{
    int line = 0;
    std::string key;
    std::string value;
};

struct Section
{
    int line = 0; // the header's line
    std::uint16_t number = 0;
    std::string title; // empty when the header has none
    std::vector<TextLine> text;
};

struct SectionFile
{
    std::vector<Directive> directives;
    std::vector<Section> sections; // in the order of the file
};

// Reads a whole source file. Lines that cannot be read are reported and left out; everything
// else is returned, so that a caller can go on checking and report all errors in one run.
SectionFile ParseSectionFile(std::string_view source, Diagnostics& diagnostics);

// Reports every directive whose key is not one of the known keys.
void CheckDirectives(const SectionFile& file, std::span<const std::string_view> knownKeys,
                     Diagnostics& diagnostics);

// The value of a directive, or the empty text when the file has none.
std::string DirectiveValue(const SectionFile& file, std::string_view key);

} // namespace tools
