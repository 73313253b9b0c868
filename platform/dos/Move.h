// Renaming by DOS paths, shared by DosMove and the runtime's rename.
#pragma once

#include "platform/types.h"

#include <string_view>

namespace dosfs
{

// Renames a file or directory; nothing that exists is ever replaced. The new
// name is taken as written, so a change of case alone renames too. error is
// the error number of the Linux call that failed (EEXIST when the new name
// exists in any case), 0 when the paths did not resolve.
APIRET MovePath(std::string_view from, std::string_view to, int& error);

} // namespace dosfs
