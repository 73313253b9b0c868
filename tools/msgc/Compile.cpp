#include "tools/msgc/Msgc.h"

#include <algorithm>

namespace tools::msgc
{

namespace
{

// Far more than any real source; it keeps every offset of the output within 32 bits.
constexpr std::size_t kLargestSource = std::size_t(256) << 20;

} // namespace

std::optional<SourceKind> SourceKindFromName(std::string_view name)
{
    if (name == "messages")
    {
        return SourceKind::Messages;
    }
    if (name == "help")
    {
        return SourceKind::Help;
    }
    return std::nullopt;
}

CompileResult Compile(SourceKind kind, std::string_view source, std::string_view fileName)
{
    Diagnostics diagnostics{std::string(fileName)};
    if (source.size() > kLargestSource)
    {
        diagnostics.Error(1, "source is too large (more than 256 MiB)");
        return CompileResult{{}, diagnostics.Take()};
    }
    std::vector<std::byte> bytes = kind == SourceKind::Messages
                                       ? WriteMessageFile(ReadMessages(source, diagnostics))
                                       : WriteHelpLibrary(ReadHelp(source, diagnostics));
    if (diagnostics.HasErrors())
    {
        std::vector<Diagnostic> list = diagnostics.Take();
        std::stable_sort(list.begin(), list.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
        return CompileResult{{}, std::move(list)};
    }
    return CompileResult{std::move(bytes), {}};
}

} // namespace tools::msgc
