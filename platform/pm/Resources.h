// The resources of a module as the window manager reads them.
#pragma once

#include "platform/resfmt.h"

#include <optional>

namespace pm
{

// The bytes of a resource of the module (0: the executable); none when the
// module has no such resource.
std::optional<res::Bytes> FindResource(HMODULE hmod, ULONG type, ULONG id);

} // namespace pm
