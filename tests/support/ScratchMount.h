// A small tmpfs of its own over a test folder, for file systems that fill up
// or turn read-only under the program. Mounting needs the right to mount;
// without it Mount reports false and the test skips. The mount goes when the
// object does, detached, so a file still held open cannot keep it.
//
// The mount is made in a mount namespace of the calling thread's own (and of
// the threads it starts afterwards): other processes would otherwise see a
// new file system come and go, and so a drive more in their default drive map.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class ScratchMount
{
public:
    ScratchMount() = default;
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount() { Unmount(); }

    // A tmpfs of the size ("64k", "1m") over the folder, which must exist.
    bool Mount(const std::string& folder, const std::string& size)
    {
        Unmount();
        if (!InPrivateNamespace())
        {
            return false;
        }
        const std::string options = "size=" + size + ",mode=0700";
        if (mount("tandrel-scratch", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  options.c_str()) != 0)
        {
            error_ = std::strerror(errno);
            return false;
        }
        folder_ = folder;
        return true;
    }

    // Read-only at the mount point, so that a file still open for writing
    // cannot refuse it.
    bool MakeReadOnly()
    {
        if (folder_.empty() ||
            mount(nullptr, folder_.c_str(), nullptr,
                  MS_BIND | MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
        {
            error_ = std::strerror(errno);
            return false;
        }
        return true;
    }

    // Writes a file of zeros until the file system has no room left; false
    // when it was never full.
    bool Fill(const std::string& path)
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            return false;
        }
        static const char zeros[4096] = {};
        bool full = false;
        for (;;)
        {
            const ssize_t n = write(fd, zeros, sizeof zeros);
            if (n < 0 && errno == EINTR)
            {
                continue;
            }
            if (n < static_cast<ssize_t>(sizeof zeros))
            {
                full = n >= 0 || errno == ENOSPC;
                break;
            }
        }
        close(fd);
        return full;
    }

    void Unmount()
    {
        if (!folder_.empty())
        {
            umount2(folder_.c_str(), MNT_DETACH);
            folder_.clear();
        }
    }

    // Why the last Mount or MakeReadOnly was refused.
    const std::string& Error() const { return error_; }

private:
    bool InPrivateNamespace()
    {
        static bool entered = false;
        if (!entered)
        {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            {
                error_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
                return false;
            }
            entered = true;
        }
        return true;
    }

    std::string folder_;
    std::string error_;
};
