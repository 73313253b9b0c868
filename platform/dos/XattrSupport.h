// Which mounted file systems keep no extended attributes. Learnt from the
// first call that says so (ENOTSUP), so that every later file of that file
// system costs no system call at all.
#pragma once

#include "dos/FileFacts.h"
#include "dos/NativeRef.h"

#include <string>
#include <sys/types.h>

namespace dosfs
{

bool XattrsUnsupported(const MountKey& mount);
void NoteXattrsUnsupported(const MountKey& mount);

// The value of one extended attribute of the file itself (a symbolic link is
// not followed), whatever its size: 0, or the error number. path is a
// FileAt's path.
int GetXattr(const char* path, const char* name, std::string& value);

// The names of the file's extended attributes, each with its zero byte.
int ListXattrs(const char* path, std::string& names);

// The same through the file's directory where the kernel can (Linux 6.13 and
// later): a walk of one name instead of the whole path. XattrSize is the
// size of one value, or -1 with errno.
int GetXattr(const FileAt& file, const char* name, std::string& value);
int ListXattrs(const FileAt& file, std::string& names);
ssize_t XattrSize(const FileAt& file, const char* name);

} // namespace dosfs
