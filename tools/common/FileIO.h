// Whole-file reads and writes for the build tools.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tools
{

// The bytes of a file, or nothing with the reason in error.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error);

// Writes the bytes to a temporary file beside path and renames it over path, so that path
// either keeps its old contents or holds all of the new ones. The file gets the permissions of a
// newly created file (0666 less the umask).
bool WriteFileAtomically(const std::string& path, std::span<const std::byte> bytes,
                         std::string& error);

} // namespace tools
