#include "dos/PathFacts.h"

#include "dos/FileErrors.h"
#include "dos/Namespace.h"

#include <cerrno>
#include <fcntl.h>

namespace dosfs
{

bool IsDriveRoot(const std::string& native)
{
    const Drive* drive = DriveOfNative(native);
    return drive != nullptr && drive->root == native;
}

APIRET ResolveFile(const char* dosPath, ResolvedFile& file)
{
    if (dosPath == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    const APIRET rc = ToNative(dosPath, Resolve::Existing, file.native);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    const int error = ReadFacts(AT_FDCWD, file.native.c_str(), file.facts);
    if (error != 0)
    {
        return error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error);
    }
    file.name = IsDriveRoot(file.native) ? std::string() : std::string(LastName(file.native));
    return NO_ERROR;
}

} // namespace dosfs
