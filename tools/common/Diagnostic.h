// An error in a source file, as the build tools report it.
#pragma once

#include <string>

namespace tools
{

struct Diagnostic
{
    std::string file;
    int line = 0;
    std::string message;
    int column = 0; // 0 when the error belongs to the whole line
};

// "FILE:LINE: error: WHAT", or "FILE:LINE:COLUMN: error: WHAT" with a column.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

} // namespace tools
