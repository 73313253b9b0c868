// DosDelete.
#include "dos/FileErrors.h"
#include "dos/ListedFacts.h"
#include "dos/PathFacts.h"
#include "platform/dos.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{

APIRET Delete(PCSZ fileName)
{
    dosfs::ResolvedFile file;
    const APIRET rc = dosfs::ResolveFile(fileName, file);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    // A link is removed itself, whatever it points to; it has no mode of its own.
    if (dosfs::IsDirectory(file.facts) ||
        (!dosfs::IsSymbolicLink(file.facts) && !dosfs::IsOwnerWritable(file.facts)))
    {
        return ERROR_ACCESS_DENIED;
    }
    return unlinkat(file.native.Dir(), file.native.Name(), 0) == 0 ? NO_ERROR
                                                                   : dosfs::ErrorFromErrno(errno);
}

} // namespace

APIRET DosDelete(PCSZ fileName)
{
    const APIRET rc = dosfs::Guarded([&] { return Delete(fileName); });
    dosfs::NoteFilesChanged();
    return rc;
}
