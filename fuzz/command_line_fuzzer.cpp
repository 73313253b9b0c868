// Command lines split into arguments and joined back. The input is both a
// command line and a list of arguments one a line.
#include "Checks.h"
#include "dos/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using fuzzcheck::Require;

// Cuts at each newline and keeps empty pieces: "a", newline, newline, "b" gives "a", "" and "b".
// Empty input gives one empty piece, so the list is never empty.
std::vector<std::string> SplitIntoLines(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t lineEnd = text.find('\n', start);
        // Without a further newline the length is huge, and substr cuts it to the rest of the
        // text.
        pieces.emplace_back(text.substr(start, lineEnd - start));
        if (lineEnd == std::string_view::npos)
        {
            return pieces;
        }
        start = lineEnd + 1;
    }
}

bool HoldsZeroByte(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
    {
        if (argument.find('\0') != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> split = dosexec::SplitArguments(input);
    // Splitting must not bring in a zero byte that the input lacks.
    Require(!HoldsZeroByte(split) || input.find('\0') != std::string_view::npos);
    // Compares lists, not text, since spacing and quoting may change on the way.
    Require(dosexec::SplitArguments(dosexec::JoinArguments(split)) == split);

    const std::vector<std::string> arguments = SplitIntoLines(input);
    // Here arguments may be empty or hold blanks and quotes, which joining must preserve.
    Require(dosexec::SplitArguments(dosexec::JoinArguments(arguments)) == arguments);
    return 0;
}
