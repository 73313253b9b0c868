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
    const APIRET rc = ToNativeRef(dosPath, Resolve::Existing, file.native);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    const int error = ReadFacts(file.native.Dir(), file.native.Name(), file.facts);
    if (error != 0)
    {
        return error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error);
    }
    const std::string& full = file.native.Full();
    file.name = IsDriveRoot(full) ? std::string() : std::string(LastName(full));
    return NO_ERROR;
}

} // namespace dosfs
