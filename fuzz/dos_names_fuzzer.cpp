// Native names as DOS names and back, and absolute DOS paths as the native
// paths they spell and back. The input is one name or path.
#include "Checks.h"
#include "dos/Namespace.h"
#include "platform/errors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{

using fuzzcheck::Require;

bool HoldsUnrepresentable(std::string_view dosName)
{
    return dosName.find_first_of("\\:*?\"<>|") != std::string_view::npos;
}

// What ExactNative gives has no "." or ".." left and no empty component.
bool IsNormalNativePath(std::string_view native)
{
    if (!native.starts_with('/'))
    {
        return false;
    }
    if (native == "/")
    {
        return true;
    }
    std::size_t start = 1;
    for (;;)
    {
        const std::size_t slash = native.find('/', start);
        const std::string_view component = native.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..")
        {
            return false;
        }
        if (slash == std::string_view::npos)
        {
            return true;
        }
        start = slash + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string dos = dosfs::NativeNameToDos(input);
    Require(!HoldsUnrepresentable(dos));
    // A native name that already holds the DOS form of such a character
    // cannot come back apart from the character itself.
    const std::string native = dosfs::DosNameToNative(input);
    if (native == input)
    {
        Require(dosfs::DosNameToNative(dos) == input);
    }
    if (!HoldsUnrepresentable(input))
    {
        Require(dosfs::NativeNameToDos(native) == input);
    }

    std::string exact;
    if (dosfs::ExactNative(input, exact))
    {
        const dosfs::Drive* drive = dosfs::FindDrive(input[0]);
        Require(drive != nullptr);
        Require(exact.starts_with(drive->root));
        Require(IsNormalNativePath(exact));
        std::string dosAgain;
        std::string exactAgain;
        Require(dosfs::ToDos(exact, dosAgain) == NO_ERROR);
        Require(dosfs::ExactNative(dosAgain, exactAgain) && exactAgain == exact);
    }
    return 0;
}
