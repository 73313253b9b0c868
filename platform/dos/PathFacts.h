// A DOS path resolved to the native file it names, with what it is.
#pragma once

#include "dos/FileFacts.h"
#include "dos/NativeRef.h"
#include "platform/types.h"

#include <string>
#include <string_view>

namespace dosfs
{

struct ResolvedFile
{
    NativeRef native;
    std::string name; // the entry's own name; empty for a drive's root
    FileFacts facts;
};

// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND and the namespace's errors.
APIRET ResolveFile(const char* dosPath, ResolvedFile& file);

// Whether a native directory is the root of a drive.
bool IsDriveRoot(const std::string& native);

} // namespace dosfs
