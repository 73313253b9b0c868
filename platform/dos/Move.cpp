// DosMove.
#include "dos/Move.h"

#include "dos/CaseFold.h"
#include "dos/FileErrors.h"
#include "dos/FileFacts.h"
#include "dos/ListedFacts.h"
#include "dos/Namespace.h"
#include "platform/dos.h"

#include <cerrno>
#include <fcntl.h>
#include <string>

namespace dosfs
{
namespace
{

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The directory of a new name resolved, the name itself as written.
APIRET NewNativePath(std::string_view dosPath, NativeRef& native)
{
    while (!dosPath.empty() && IsSeparator(dosPath.back()))
    {
        dosPath.remove_suffix(1);
    }
    std::size_t cut = dosPath.size();
    while (cut > 0 && !IsSeparator(dosPath[cut - 1]))
    {
        --cut;
    }
    if (cut == 0 && dosPath.size() >= 2 && dosPath[1] == ':')
    {
        cut = 2;
    }
    const std::string_view name = dosPath.substr(cut);
    if (name.empty() || name == "." || name == "..")
    {
        return ERROR_INVALID_NAME;
    }
    const std::string directory = cut == 0 ? std::string(".") : std::string(dosPath.substr(0, cut));
    std::string path;
    const APIRET rc = ToNative(directory, Resolve::Existing, path);
    if (rc != NO_ERROR)
    {
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }
    if (path != "/")
    {
        path.push_back('/');
    }
    path.append(DosNameToNative(name));
    const int error = OpenNativeRef(std::move(path), native);
    return error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error);
}

// The same entry under a name that differs only in case: what a file system
// that ignores case reports for the new name of a case change.
bool IsCaseChange(const std::string& existing, const FileFacts& existingFacts,
                  const std::string& source, const FileFacts& sourceFacts)
{
    return IsSameFile(existingFacts, sourceFacts) &&
           SameNameIgnoringCase(LastName(existing), LastName(source));
}

int PlainRename(const NativeRef& from, const NativeRef& to)
{
    return renameat(from.Dir(), from.Name(), to.Dir(), to.Name()) == 0 ? 0 : errno;
}

// A file system that ignores case finds the entry itself under the new name
// of a case change. Where the kernel cannot rename without replacing (some
// network and FUSE file systems) the check comes first; a file that appears
// in between is the one case left to chance.
int RenameWithoutReplacing(const NativeRef& from, const FileFacts& fromFacts, const NativeRef& to)
{
    if (renameat2(from.Dir(), from.Name(), to.Dir(), to.Name(), RENAME_NOREPLACE) == 0)
    {
        return 0;
    }
    const int error = errno;
    const bool unsupported = error == EINVAL || error == ENOSYS || error == ENOTSUP;
    if (error != EEXIST && !unsupported)
    {
        return error;
    }
    FileFacts targetFacts;
    const bool targetExists = ReadFacts(to.Dir(), to.Name(), targetFacts) == 0;
    if (targetExists && IsCaseChange(to.Full(), targetFacts, from.Full(), fromFacts))
    {
        return PlainRename(from, to);
    }
    if (targetExists || error == EEXIST)
    {
        return EEXIST;
    }
    return PlainRename(from, to);
}

} // namespace

APIRET MovePath(std::string_view from, std::string_view to, int& error)
{
    error = 0;
    NativeRef source;
    APIRET rc = ToNativeRef(from, Resolve::Existing, source);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    NativeRef target;
    rc = NewNativePath(to, target);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    FileFacts sourceFacts;
    error = ReadFacts(source.Dir(), source.Name(), sourceFacts);
    if (error != 0)
    {
        return ErrorFromErrno(error);
    }
    if (source.Full() == target.Full())
    {
        return NO_ERROR;
    }
    // The new name may exist in another case, which is the same name here.
    NativeRef existing;
    FileFacts existingFacts;
    if (ToNativeRef(to, Resolve::Existing, existing) == NO_ERROR &&
        ReadFacts(existing.Dir(), existing.Name(), existingFacts) == 0 &&
        !IsCaseChange(existing.Full(), existingFacts, source.Full(), sourceFacts))
    {
        error = EEXIST;
        return ERROR_ACCESS_DENIED;
    }
    error = RenameWithoutReplacing(source, sourceFacts, target);
    NoteFilesChanged();
    if (error == EEXIST)
    {
        return ERROR_ACCESS_DENIED;
    }
    return ErrorFromErrno(error);
}

} // namespace dosfs

APIRET DosMove(PCSZ oldName, PCSZ newName)
{
    if (oldName == nullptr || newName == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    return dosfs::Guarded(
        [&]
        {
            int error = 0;
            return dosfs::MovePath(oldName, newName, error);
        });
}
