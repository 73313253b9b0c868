#include "dos/Mounts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fcntl.h>
#include <libmount/libmount.h>
#include <memory>
#include <sys/stat.h>

namespace dosfs
{
namespace
{

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool HasOption(std::string_view options, std::string_view option)
{
    while (!options.empty())
    {
        const std::size_t comma = options.find(',');
        if (options.substr(0, comma) == option)
        {
            return true;
        }
        if (comma == std::string_view::npos)
        {
            break;
        }
        options.remove_prefix(comma + 1);
    }
    return false;
}

// Network file systems that libmount does not list as such, mostly FUSE
// clients. A plain "fuse" mount of a URL is a WebDAV share (davfs2).
bool IsNetworkType(std::string_view fsType, std::string_view source)
{
    static constexpr std::array<std::string_view, 7> extra = {
        "sshfs", "davfs", "fuse.davfs2", "fuse.rclone", "fuse.curlftpfs", "fuse.s3fs", "afpfs"};
    if (mnt_fstype_is_netfs(std::string(fsType).c_str()) != 0 ||
        std::find(extra.begin(), extra.end(), fsType) != extra.end())
    {
        return true;
    }
    return (fsType == "fuse" || StartsWith(fsType, "fuse.")) &&
           source.find("://") != std::string_view::npos;
}

bool IsOpticalType(std::string_view fsType)
{
    return fsType == "iso9660" || fsType == "udf";
}

// Images that are part of the installed system (snaps, live media), not
// disks of the user's.
bool IsReadOnlyImage(std::string_view fsType, std::string_view source, std::string_view options)
{
    if (fsType == "squashfs" || fsType == "erofs" || fsType == "cramfs")
    {
        return true;
    }
    return StartsWith(source, "/dev/loop") && HasOption(options, "ro");
}

bool IsWithin(std::string_view path, std::string_view directory)
{
    if (directory == "/")
    {
        return StartsWith(path, "/");
    }
    return StartsWith(path, directory) &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

std::string Text(const char* value)
{
    return value != nullptr ? std::string(value) : std::string();
}

// A mount is hidden when a later one sits on the same target.
bool IsHidden(const std::vector<MountEntry>& mounts, std::size_t index)
{
    return std::any_of(mounts.begin() + static_cast<std::ptrdiff_t>(index) + 1, mounts.end(),
                       [&](const MountEntry& later)
                       { return later.target == mounts[index].target; });
}

bool ShowsSameFiles(const MountEntry& mount, const MountEntry& shown)
{
    const bool sameFileSystem =
        mount.device != 0 ? mount.device == shown.device : mount.source == shown.source;
    return sameFileSystem && IsWithin(mount.fsRoot, shown.fsRoot);
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
    {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

struct TableDeleter
{
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterDeleter
{
    void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

} // namespace

MountKind ClassifyMount(std::string_view fsType, std::string_view source, std::string_view options)
{
    if (IsNetworkType(fsType, source))
    {
        return MountKind::Network;
    }
    if (mnt_fstype_is_pseudofs(std::string(fsType).c_str()) != 0 ||
        IsReadOnlyImage(fsType, source, options))
    {
        return MountKind::None;
    }
    if (IsOpticalType(fsType))
    {
        return MountKind::Optical;
    }
    if (StartsWith(source, "/dev/") || fsType == "zfs")
    {
        return MountKind::Disk;
    }
    return MountKind::None;
}

std::vector<MountEntry> ReadMountTable()
{
    std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
    if (!table)
    {
        return {};
    }
    if (mnt_table_parse_file(table.get(), "/proc/self/mountinfo") != 0)
    {
        table.reset(mnt_new_table());
        if (!table || mnt_table_parse_file(table.get(), "/proc/mounts") != 0)
        {
            return {};
        }
    }
    std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!iter)
    {
        return {};
    }
    std::vector<MountEntry> mounts;
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0)
    {
        MountEntry mount;
        mount.id = mnt_fs_get_id(fs);
        mount.target = Text(mnt_fs_get_target(fs));
        mount.fsType = Text(mnt_fs_get_fstype(fs));
        mount.source = Text(mnt_fs_get_source(fs));
        mount.options = Text(mnt_fs_get_options(fs));
        mount.fsRoot = Text(mnt_fs_get_root(fs));
        if (mount.fsRoot.empty())
        {
            mount.fsRoot.push_back('/');
        }
        mount.device = mnt_fs_get_devno(fs);
        if (!mount.target.empty())
        {
            mounts.push_back(std::move(mount));
        }
    }
    return mounts;
}

void DescribeDrive(Drive& drive, const MountEntry& mount)
{
    drive.fsType = mount.fsType;
    drive.source = mount.source;
    drive.remote = IsNetworkType(mount.fsType, mount.source);
    drive.optical = IsOpticalType(mount.fsType);
    drive.readOnly = HasOption(mount.options, "ro");
}

std::vector<Drive> DrivesFromMounts(const std::vector<MountEntry>& mounts)
{
    std::vector<Drive> drives;
    std::vector<const MountEntry*> shown;
    Drive root;
    root.letter = 'C';
    root.root = "/";
    for (std::size_t i = 0; i < mounts.size(); ++i)
    {
        if (mounts[i].target == "/" && !IsHidden(mounts, i))
        {
            DescribeDrive(root, mounts[i]);
            shown.push_back(&mounts[i]);
        }
    }
    drives.push_back(root);

    char letter = 'D';
    for (std::size_t i = 0; i < mounts.size() && letter <= 'Z'; ++i)
    {
        const MountEntry& mount = mounts[i];
        if (mount.target == "/" || IsHidden(mounts, i) ||
            ClassifyMount(mount.fsType, mount.source, mount.options) == MountKind::None ||
            std::any_of(shown.begin(), shown.end(),
                        [&](const MountEntry* other) { return ShowsSameFiles(mount, *other); }))
        {
            continue;
        }
        Drive drive;
        drive.letter = letter++;
        drive.root = mount.target;
        DescribeDrive(drive, mount);
        drives.push_back(std::move(drive));
        shown.push_back(&mount);
    }
    return drives;
}

const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path)
{
    struct statx info = {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &info) == 0 &&
        (info.stx_mask & STATX_MNT_ID) != 0)
    {
        for (std::size_t i = mounts.size(); i-- > 0;)
        {
            if (static_cast<std::uint64_t>(mounts[i].id) == info.stx_mnt_id)
            {
                return &mounts[i];
            }
        }
    }
    const MountEntry* holding = nullptr;
    for (const MountEntry& mount : mounts)
    {
        if (IsWithin(path, mount.target) &&
            (holding == nullptr || mount.target.size() >= holding->target.size()))
        {
            holding = &mount;
        }
    }
    return holding;
}

// FAT is vfat and msdos. exFAT keeps a name of its own (EXFAT): it is
// another on-disk format, without the FAT attribute calls. Network file
// systems are NET and their type (NETCIFS, NETNFS4, NETSSHFS).
std::string FileSystemName(const Drive& drive)
{
    std::string_view type = drive.fsType;
    if (StartsWith(type, "fuse."))
    {
        type.remove_prefix(5);
    }
    if (drive.remote)
    {
        return "NET" + UpperCase(type);
    }
    if (drive.optical || IsOpticalType(type))
    {
        return "CDFS";
    }
    if (type == "vfat" || type == "msdos" || type == "fat" || type == "umsdos")
    {
        return "FAT";
    }
    return type.empty() ? std::string("UNKNOWN") : UpperCase(type);
}

} // namespace dosfs
