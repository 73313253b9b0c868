#include "tools/common/Diagnostic.h"

namespace tools
{

std::string FormatDiagnostic(const Diagnostic& diagnostic)
{
    std::string place = diagnostic.file + ":" + std::to_string(diagnostic.line);
    if (diagnostic.column > 0)
    {
        place += ":" + std::to_string(diagnostic.column);
    }
    return place + ": error: " + diagnostic.message;
}

} // namespace tools
