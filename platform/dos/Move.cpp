// DosMove.
#include "dos/Move.h"

#include "dos/CaseFold.h"
#include "dos/FileErrors.h"
#include "dos/FileFacts.h"
#include "dos/Namespace.h"
#include "platform/dos.h"

#include <cerrno>
#include <cstdio>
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
APIRET NewNativePath(std::string_view dosPath, std::string& native)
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
    std::string nativeDirectory;
    const APIRET rc = ToNative(directory, Resolve::Existing, nativeDirectory);
    if (rc != NO_ERROR)
    {
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }
    native = nativeDirectory;
    if (native != "/")
    {
        native.push_back('/');
    }
    native.append(DosNameToNative(name));
    return NO_ERROR;
}

// The same entry under a name that differs only in case: what a file system
// that ignores case reports for the new name of a case change.
bool IsCaseChange(const std::string& existing, const FileFacts& existingFacts,
                  const std::string& source, const FileFacts& sourceFacts)
{
    return IsSameFile(existingFacts, sourceFacts) &&
           SameNameIgnoringCase(LastName(existing), LastName(source));
}

int PlainRename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A file system that ignores case finds the entry itself under the new name
// of a case change. Where the kernel cannot rename without replacing (some
// network and FUSE file systems) the check comes first; a file that appears
// in between is the one case left to chance.
int RenameWithoutReplacing(const std::string& from, const FileFacts& fromFacts,
                           const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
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
    const bool targetExists = ReadFacts(AT_FDCWD, to.c_str(), targetFacts) == 0;
    if (targetExists && IsCaseChange(to, targetFacts, from, fromFacts))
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
    std::string source;
    APIRET rc = ToNative(from, Resolve::Existing, source);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    std::string target;
    rc = NewNativePath(to, target);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    FileFacts sourceFacts;
    error = ReadFacts(AT_FDCWD, source.c_str(), sourceFacts);
    if (error != 0)
    {
        return ErrorFromErrno(error);
    }
    if (source == target)
    {
        return NO_ERROR;
    }
    // The new name may exist in another case, which is the same name here.
    std::string existing;
    FileFacts existingFacts;
    if (ToNative(to, Resolve::Existing, existing) == NO_ERROR &&
        ReadFacts(AT_FDCWD, existing.c_str(), existingFacts) == 0 &&
        !IsCaseChange(existing, existingFacts, source, sourceFacts))
    {
        error = EEXIST;
        return ERROR_ACCESS_DENIED;
    }
    error = RenameWithoutReplacing(source, sourceFacts, target);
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
