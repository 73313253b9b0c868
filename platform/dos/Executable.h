// The running executable on the native side.
#pragma once

#include <string>

namespace dosexec
{

// The executable's native path (the kernel's spelling), empty when the
// kernel does not tell.
std::string ExecutablePath();

// Its directory without a trailing '/' ("/" for the root); empty when unknown.
std::string ExecutableDirectory();

} // namespace dosexec
