// The files behind the profiles.
//
// Readers take no lock: a profile file is never changed in place, only
// replaced by a rename, so an open file is always whole. A read parses the
// file again whenever the path names another file than last time (device,
// inode, size, change and modification times); the cache keeps the file it
// read open, so its inode number cannot come back for a newer file.
//
// A change holds an exclusive flock on "<profile>.lock" beside the profile
// for the whole read-modify-write, writes "<profile>.tmp-XXXXXX" in the same
// folder, syncs it, renames it over the profile and syncs the folder. Leftover
// temporary files of writers that died are removed by the next change (while
// the lock is held nobody else is writing one).
//
// A file that does not parse is renamed to "<profile>.damaged-YYYYMMDD-HHMMSS"
// (with "-2", "-3", ... when that name is taken; never overwriting) under the
// lock, and the profile reads as empty. A file that cannot be read, or a
// folder that cannot be written, makes the call fail and leaves the file as it
// was.
#pragma once

#include "prf/ProfileFormat.h"

#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>

namespace prf
{

// Not thread-safe: the caller serialises the calls.
class ProfileFiles
{
public:
    ProfileFiles() = default;
    ProfileFiles(const ProfileFiles&) = delete;
    ProfileFiles& operator=(const ProfileFiles&) = delete;
    ~ProfileFiles();

    // The profile as it is now; a missing file is an empty profile. Null when
    // the file cannot be read. Valid until the next call.
    const Document* Read(const std::string& path);

    // Under the lock: gives the current contents to `change` and, when it
    // reports a change, replaces the file with the result. `createFolder`
    // makes the profile's folder (and missing parents, mode 0700).
    bool Change(const std::string& path, bool createFolder,
                const std::function<bool(Document&)>& change);

    // Writes an empty profile when there is no file yet.
    bool Create(const std::string& path);

    void Forget(const std::string& path);

private:
    struct Cached
    {
        int fd = -1; // the file that was read, held open
        struct stat identity = {};
        Document document;
    };

    const Document* Load(const std::string& path, bool locked);
    bool Replace(const std::string& path, Document document, mode_t mode);
    void Store(const std::string& path, int fd, const struct stat& identity, Document document);

    std::map<std::string, Cached> cache_;
    const Document empty_{};
};

} // namespace prf
