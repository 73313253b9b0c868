// How the drive map is made: the mount table, which of its mounts are drives,
// and the user's drive file. Internal to the DOS namespace; the pieces are
// separate so that the rules can be checked without mounting anything.
#pragma once

#include "dos/Namespace.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dosfs
{

// One line of the mount table.
struct MountEntry
{
    int id = 0;               // the kernel's mount id (statx's stx_mnt_id)
    std::string target;       // where it is mounted
    std::string fsType;       // e.g. "ext4", "fuse.sshfs"
    std::string source;       // e.g. "/dev/sda2", "//server/share"
    std::string options;      // the mount's and the file system's options, comma-separated
    std::string fsRoot = "/"; // the directory of the file system that is mounted (bind mounts)
    std::uint64_t device = 0; // the file system's device number
};

enum class MountKind
{
    None,    // not a drive: pseudo file systems, read-only images, unknown sources
    Disk,    // a local file system on a block device
    Network, // a network share
    Optical  // a CD or DVD file system
};

MountKind ClassifyMount(std::string_view fsType, std::string_view source, std::string_view options);

// The mounts this process sees, in mount-table order; empty when there is no
// mount table.
std::vector<MountEntry> ReadMountTable();

// The default drive map: C: is the mount at "/" whatever it is, then D: to Z:
// for the other drive mounts in table order. A mount hidden by a later mount
// on the same target is left out, and so is a mount that shows a part of a
// file system that an earlier drive already shows (bind mounts, a device
// mounted twice).
std::vector<Drive> DrivesFromMounts(const std::vector<MountEntry>& mounts);

// The visible mount that holds a native directory: by the mount id that
// statx reports, else the mount with the longest target that holds the path.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path);

// Sets a drive's fsType, source, remote, optical and readOnly from a mount.
void DescribeDrive(Drive& drive, const MountEntry& mount);

// The drives of a drive file's text, roots as written (made absolute and
// without trailing '/'), the mount details not filled in. See DriveMap.cpp
// for the format.
std::vector<Drive> ParseDriveFile(std::string_view text);

// The file-system name that DosQueryFSAttach reports for a drive.
std::string FileSystemName(const Drive& drive);

} // namespace dosfs
