// Command lines as the C runtime reads them: the argument text of a program
// start split into arguments, and arguments joined back into such a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dosexec
{

// Blanks and tabs separate arguments. Double quotes group and are removed,
// and a pair of them inside a quoted part is one literal quote; 2n
// backslashes before a quote are n backslashes and the quote groups, 2n+1
// are n backslashes and a literal quote; other backslashes are literal. An
// unclosed quote runs to the end of the text.
std::vector<std::string> SplitArguments(std::string_view text);

// The arguments as a text that SplitArguments gives back unchanged.
std::string JoinArguments(const std::vector<std::string>& arguments);

} // namespace dosexec
