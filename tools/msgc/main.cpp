// tandrel-msgc: compiles a message source into a message file, or a help source into a help
// library.
//
//   tandrel-msgc messages SOURCE OUTPUT
//   tandrel-msgc help SOURCE OUTPUT
//
// Exit code 0 when OUTPUT was written, 1 when the source has errors (reported on stderr as
// "FILE:LINE: error: ...") or a file cannot be read or written, 2 for a wrong command line.
// OUTPUT is written to a temporary file that is then renamed over it, so it is never half
// written; after a failure no OUTPUT is left behind, so that a build never goes on with an old one.
#include "tools/common/FileIO.h"
#include "tools/msgc/Msgc.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace
{

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

int Usage()
{
    std::cerr << "usage: tandrel-msgc messages SOURCE OUTPUT\n"
                 "       tandrel-msgc help SOURCE OUTPUT\n";
    return kUsageError;
}

int Fail(const std::string& output, const std::string& why)
{
    if (!why.empty())
    {
        std::cerr << "tandrel-msgc: " << why << "\n";
    }
    std::remove(output.c_str());
    return kFailure;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        return Usage();
    }
    const auto kind = tools::msgc::SourceKindFromName(argv[1]);
    if (!kind)
    {
        return Usage();
    }
    const std::string sourcePath = argv[2];
    const std::string outputPath = argv[3];

    std::string error;
    const auto source = tools::ReadWholeFile(sourcePath, error);
    if (!source)
    {
        return Fail(outputPath, error);
    }
    const tools::msgc::CompileResult result = tools::msgc::Compile(*kind, *source, sourcePath);
    for (const tools::Diagnostic& diagnostic : result.diagnostics)
    {
        std::cerr << tools::FormatDiagnostic(diagnostic) << "\n";
    }
    if (!result.Succeeded())
    {
        return Fail(outputPath, "");
    }
    if (!tools::WriteFileAtomically(outputPath, result.bytes, error))
    {
        return Fail(outputPath, error);
    }
    return kSuccess;
}
