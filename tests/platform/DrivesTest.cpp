#include "dos/Mounts.h"
#include "dos/Namespace.h"
#include "platform/dos.h"
#include "support/DriveFixture.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <libmount/libmount.h>
#include <string>
#include <vector>

namespace
{

using dosfs::ClassifyMount;
using dosfs::Drive;
using dosfs::MountEntry;
using dosfs::MountKind;

TEST(ClassifyMount, TellsDrivesFromTheRest)
{
    struct Case
    {
        const char* fsType;
        const char* source;
        const char* options;
        MountKind kind;
    };
    for (const Case& c : {
             Case{"proc", "proc", "rw", MountKind::None},
             Case{"sysfs", "sysfs", "rw", MountKind::None},
             Case{"devtmpfs", "devtmpfs", "rw", MountKind::None},
             Case{"cgroup2", "cgroup2", "rw", MountKind::None},
             Case{"tmpfs", "tmpfs", "rw", MountKind::None},
             Case{"overlay", "overlay", "rw", MountKind::None},
             Case{"autofs", "systemd-1", "rw", MountKind::None},
             Case{"squashfs", "/dev/loop3", "ro", MountKind::None},
             Case{"erofs", "/dev/loop4", "ro", MountKind::None},
             Case{"ext4", "/dev/loop5", "ro,relatime", MountKind::None},
             Case{"ext4", "/dev/loop5", "rw,relatime", MountKind::Disk},
             Case{"ext4", "/dev/sdb1", "rw,relatime", MountKind::Disk},
             Case{"btrfs", "/dev/mapper/root", "rw", MountKind::Disk},
             Case{"vfat", "/dev/sdc1", "rw", MountKind::Disk},
             Case{"fuseblk", "/dev/sdd1", "rw", MountKind::Disk},
             Case{"zfs", "tank/home", "rw", MountKind::Disk},
             Case{"iso9660", "/dev/sr0", "ro", MountKind::Optical},
             Case{"udf", "/dev/sr1", "ro", MountKind::Optical},
             Case{"cifs", "//srv/share", "rw", MountKind::Network},
             Case{"smb3", "//srv/share", "rw", MountKind::Network},
             Case{"nfs", "srv:/export", "rw", MountKind::Network},
             Case{"nfs4", "srv:/export", "rw", MountKind::Network},
             Case{"fuse.sshfs", "me@srv:/home/me", "rw", MountKind::Network},
             Case{"fuse", "https://dav.example/files", "rw", MountKind::Network},
             Case{"fuse", "portal", "rw", MountKind::None},
             Case{"fuse.portal", "portal", "rw", MountKind::None},
             Case{"ext4", "none", "rw", MountKind::None},
         })
    {
        EXPECT_EQ(ClassifyMount(c.fsType, c.source, c.options), c.kind)
            << c.fsType << " " << c.source << " " << c.options;
    }
}

MountEntry Mount(int id, const char* target, const char* fsType, const char* source,
                 std::uint64_t device, const char* fsRoot = "/", const char* options = "rw")
{
    MountEntry mount;
    mount.id = id;
    mount.target = target;
    mount.fsType = fsType;
    mount.source = source;
    mount.device = device;
    mount.fsRoot = fsRoot;
    mount.options = options;
    return mount;
}

std::string Letters(const std::vector<Drive>& drives)
{
    std::string letters;
    for (const Drive& drive : drives)
    {
        letters += drive.letter;
        letters += '=';
        letters += drive.root;
        letters += ' ';
    }
    return letters;
}

TEST(DrivesFromMounts, MapsTheRootAndTheRealFileSystemsInTableOrder)
{
    const std::vector<MountEntry> mounts = {
        Mount(20, "/proc", "proc", "proc", 21),
        Mount(21, "/", "overlay", "overlay", 40, "/", "rw,lowerdir=/a"),
        Mount(22, "/dev", "devtmpfs", "devtmpfs", 6),
        Mount(23, "/tmp", "tmpfs", "tmpfs", 30),
        Mount(24, "/snap/core/1", "squashfs", "/dev/loop0", 0x700, "/", "ro"),
        Mount(25, "/home", "ext4", "/dev/sdb1", 0x811),
        Mount(26, "/srv/home-again", "ext4", "/dev/sdb1", 0x811, "/"),
        Mount(27, "/srv/projects", "ext4", "/dev/sdb1", 0x811, "/me/projects"),
        Mount(28, "/mnt/share", "cifs", "//srv/share", 50),
        Mount(29, "/media/cd", "iso9660", "/dev/sr0", 0xb00, "/", "ro"),
        Mount(30, "/mnt/gone", "ext4", "/dev/sdc1", 0x821),
        Mount(31, "/mnt/gone", "vfat", "/dev/sdd1", 0x831),
        Mount(32, "/mnt/nfs", "nfs4", "srv:/export", 51),
        Mount(33, "/mnt/ssh", "fuse.sshfs", "me@srv:", 52),
    };
    const std::vector<Drive> drives = dosfs::DrivesFromMounts(mounts);
    EXPECT_EQ(Letters(drives), "C=/ D=/home E=/mnt/share F=/media/cd G=/mnt/gone H=/mnt/nfs "
                               "I=/mnt/ssh ");
    ASSERT_EQ(drives.size(), 7u);
    EXPECT_EQ(drives[0].fsType, "overlay");
    EXPECT_FALSE(drives[0].remote);
    EXPECT_EQ(drives[1].source, "/dev/sdb1");
    EXPECT_TRUE(drives[2].remote);
    EXPECT_TRUE(drives[3].optical);
    EXPECT_TRUE(drives[3].readOnly);
    EXPECT_EQ(drives[4].fsType, "vfat"); // the mount on top is the one seen
    EXPECT_TRUE(drives[5].remote);
    EXPECT_TRUE(drives[6].remote);
}

TEST(DrivesFromMounts, StopsAtZ)
{
    std::vector<MountEntry> mounts = {Mount(1, "/", "ext4", "/dev/sda1", 1)};
    for (int i = 0; i < 30; ++i)
    {
        const std::string target = "/mnt/d" + std::to_string(i);
        mounts.push_back(Mount(10 + i, target.c_str(), "ext4", "/dev/sdx", 100 + i));
    }
    const std::vector<Drive> drives = dosfs::DrivesFromMounts(mounts);
    ASSERT_EQ(drives.size(), 24u);
    EXPECT_EQ(drives.front().letter, 'C');
    EXPECT_EQ(drives.back().letter, 'Z');
}

TEST(DrivesFromMounts, TheRootIsCEvenWithoutAMountTable)
{
    const std::vector<Drive> drives = dosfs::DrivesFromMounts({});
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].root, "/");
}

TEST(ParseDriveFile, ReadsGoodLinesAndSkipsTheRest)
{
    const std::vector<Drive> drives = dosfs::ParseDriveFile("# my drives\n"
                                                            "\n"
                                                            "  t: /data/projects  \n"
                                                            "D:/srv//music/\n"
                                                            "E:\t/with space/inside\r\n"
                                                            "A: /floppy\n"
                                                            "B: /floppy\n"
                                                            "F: relative/path\n"
                                                            "G:\n"
                                                            "H /no/colon\n"
                                                            "T: /again\n"
                                                            "1: /digit\n"
                                                            "IJ: /two/letters\n"
                                                            "Z: /a/./b/../c\n"
                                                            "C: /");
    EXPECT_EQ(Letters(drives), "C=/ D=/srv/music E=/with space/inside T=/data/projects Z=/a/c ");
}

TEST(ParseDriveFile, KindWordsStandBeforeTheDirectory)
{
    struct Case
    {
        const char* line;
        const char* drives; // "" when the line is bad
        bool optical;
        bool remote;
    };
    for (const Case& c : {
             Case{"E: cd /tmp/x/disc", "E=/tmp/x/disc ", true, false},
             Case{"n:\tnetwork\t/tmp/x/share  ", "N=/tmp/x/share ", false, true},
             Case{"G: network cd /srv/cd share", "G=/srv/cd share ", true, true},
             Case{"H: /media/cd", "H=/media/cd ", false, false},
             Case{"H: /srv/network", "H=/srv/network ", false, false},
             Case{"E: cdrom /tmp/x", "", false, false},
             Case{"E: CD /tmp/x", "", false, false},
             Case{"E: cd/tmp/x", "", false, false},
             Case{"E: cd", "", false, false},
             Case{"E: network tmp/x", "", false, false},
             Case{"E:cd /tmp/x", "", false, false},
             Case{"A: cd /tmp/x", "", false, false},
         })
    {
        SCOPED_TRACE(c.line);
        const std::vector<Drive> drives = dosfs::ParseDriveFile(c.line);
        EXPECT_EQ(Letters(drives), c.drives);
        if (!drives.empty())
        {
            EXPECT_EQ(drives[0].optical, c.optical);
            EXPECT_EQ(drives[0].remote, c.remote);
        }
    }
}

TEST(FileSystemName, NamesTheKernelTypeAsDosDoes)
{
    struct Case
    {
        const char* fsType;
        bool remote;
        bool optical;
        const char* name;
    };
    for (const Case& c : {
             Case{"ext4", false, false, "EXT4"},
             Case{"btrfs", false, false, "BTRFS"},
             Case{"overlay", false, false, "OVERLAY"},
             Case{"vfat", false, false, "FAT"},
             Case{"msdos", false, false, "FAT"},
             Case{"exfat", false, false, "EXFAT"},
             Case{"hpfs", false, false, "HPFS"},
             Case{"iso9660", false, true, "CDFS"},
             Case{"udf", false, true, "CDFS"},
             Case{"cifs", true, false, "NETCIFS"},
             Case{"nfs", true, false, "NETNFS"},
             Case{"nfs4", true, false, "NETNFS4"},
             Case{"fuse.sshfs", true, false, "NETSSHFS"},
             Case{"", false, false, "UNKNOWN"},
         })
    {
        Drive drive;
        drive.fsType = c.fsType;
        drive.remote = c.remote;
        drive.optical = c.optical;
        EXPECT_EQ(dosfs::FileSystemName(drive), c.name) << c.fsType;
    }
}

// The texts of an FSQBUFFER2 start at szName and run on past its end.
const char* NameOf(const std::vector<unsigned char>& storage)
{
    return reinterpret_cast<const char*>(storage.data()) + offsetof(FSQBUFFER2, szName);
}

// The map of this machine, with no drive file.
class DefaultMapTest : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        RemoveDriveFile();
    }
};

TEST_F(DefaultMapTest, CIsTheRootAndNoPseudoFileSystemIsADrive)
{
    const std::vector<Drive>& drives = dosfs::Drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].root, "/");
    char previous = 'B';
    for (const Drive& drive : drives)
    {
        EXPECT_GT(drive.letter, previous) << drive.letter;
        EXPECT_LE(drive.letter, 'Z');
        previous = drive.letter;
        if (drive.letter != 'C')
        {
            EXPECT_EQ(mnt_fstype_is_pseudofs(drive.fsType.c_str()), 0) << drive.root;
            EXPECT_NE(drive.fsType, "squashfs") << drive.root;
        }
    }
    EXPECT_EQ(dosfs::FindDrive('c'), &drives[0]);
    EXPECT_EQ(dosfs::FindDrive('A'), nullptr);
    EXPECT_EQ(dosfs::FindDrive('B'), nullptr);
    EXPECT_EQ(dosfs::DriveOfNative("/proc/self"), &drives[0]);
}

TEST_F(DefaultMapTest, TheRootHasAFileSystemName)
{
    FSQBUFFER2* buffer = nullptr;
    std::vector<unsigned char> storage(112);
    buffer = reinterpret_cast<FSQBUFFER2*>(storage.data());
    ULONG size = static_cast<ULONG>(storage.size());
    const APIRET rc = DosQueryFSAttach("C:", 0, FSAIL_QUERYNAME, buffer, &size);
    if (rc == ERROR_BUFFER_OVERFLOW)
    {
        storage.resize(size);
        buffer = reinterpret_cast<FSQBUFFER2*>(storage.data());
        ASSERT_EQ(DosQueryFSAttach("C:", 0, FSAIL_QUERYNAME, buffer, &size), NO_ERROR);
    }
    else
    {
        ASSERT_EQ(rc, NO_ERROR);
    }
    const char* device = NameOf(storage);
    const char* fsdName = device + buffer->cbName + 1;
    EXPECT_STREQ(device, "C:");
    EXPECT_EQ(buffer->cbName, 2);
    EXPECT_EQ(std::string(fsdName), dosfs::FileSystemName(dosfs::Drives()[0]));
    EXPECT_EQ(buffer->cbFSDName, std::strlen(fsdName));
    EXPECT_EQ(buffer->iType, dosfs::Drives()[0].remote ? FSAT_REMOTEDRV : FSAT_LOCALDRV);
}

class DriveFileTest : public DriveFixture
{
};

TEST_F(DriveFileTest, ReplacesTheDefaultMap)
{
    Make("Sub/");
    WriteDriveFile("# test drives\nu: " + Native("Sub") + "\nT: " + Native("") + "\n");
    const std::vector<Drive>& drives = dosfs::Drives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'T');
    EXPECT_EQ(drives[0].root, Native(""));
    EXPECT_EQ(drives[1].letter, 'U');
    EXPECT_EQ(dosfs::FindDrive('C'), nullptr);
    // The mount that holds the root describes the drive.
    EXPECT_FALSE(drives[0].fsType.empty());
    EXPECT_EQ(dosfs::DriveOfNative(Native("Sub/x")), &drives[1]);
    EXPECT_EQ(dosfs::DriveOfNative(Native("Subway")), &drives[0]);
}

// The mount that holds the directory says "disk"; the kind word wins.
TEST_F(DriveFileTest, KindWordsOutlastTheMountDetails)
{
    Make("Disc/");
    Make("Share/");
    WriteDriveFile("E: cd " + Native("Disc") + "\nN: network " + Native("Share") +
                   "\nT: " + Native("") + "\n");
    const Drive* disc = dosfs::FindDrive('E');
    const Drive* share = dosfs::FindDrive('N');
    const Drive* disk = dosfs::FindDrive('T');
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(share, nullptr);
    ASSERT_NE(disk, nullptr);
    ASSERT_FALSE(disk->fsType.empty());
    EXPECT_FALSE(disk->remote);
    EXPECT_EQ(share->fsType, disk->fsType);
    std::vector<unsigned char> storage(256);
    auto* buffer = reinterpret_cast<FSQBUFFER2*>(storage.data());
    ULONG size = static_cast<ULONG>(storage.size());
    ASSERT_EQ(DosQueryFSAttach("E:", 0, FSAIL_QUERYNAME, buffer, &size), NO_ERROR);
    EXPECT_STREQ(NameOf(storage) + buffer->cbName + 1, "CDFS");
    EXPECT_EQ(buffer->iType, FSAT_LOCALDRV);
    size = static_cast<ULONG>(storage.size());
    ASSERT_EQ(DosQueryFSAttach("N:", 0, FSAIL_QUERYNAME, buffer, &size), NO_ERROR);
    const std::string shareName = NameOf(storage) + buffer->cbName + 1;
    EXPECT_EQ(shareName.substr(0, 3), "NET");
    EXPECT_GT(shareName.size(), 3u) << "NET and the type of the mount";
    EXPECT_EQ(buffer->iType, FSAT_REMOTEDRV);
}

TEST_F(DriveFileTest, WithoutAGoodLineTheDefaultMapStays)
{
    WriteDriveFile("# nothing usable\nA: /floppy\nnonsense\n");
    ASSERT_NE(dosfs::FindDrive('C'), nullptr);
    EXPECT_EQ(dosfs::FindDrive('C')->root, "/");
}

TEST_F(DriveFileTest, TheCurrentDiskAndTheBitmapFollowTheMap)
{
    Make("Sub/");
    WriteDriveFile("D: " + Native("Sub") + "\nT: " + Native("") + "\nZ: /\n");
    ChangeDirectory("Sub");
    ULONG disk = 0;
    ULONG logical = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &logical), NO_ERROR);
    EXPECT_EQ(disk, 4u); // D:, the longest root that holds the directory
    EXPECT_EQ(logical, (1u << 3) | (1u << 19) | (1u << 25));

    ChangeDirectory("");
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &logical), NO_ERROR);
    EXPECT_EQ(disk, 20u);
    EXPECT_EQ(DosQueryCurrentDisk(nullptr, &logical), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryCurrentDisk(&disk, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(DriveFileTest, OutsideEveryDriveThereIsNoCurrentDisk)
{
    ChangeDirectory("");
    ASSERT_EQ(chdir(Base().c_str()), 0);
    ULONG disk = 99;
    ULONG logical = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &logical), NO_ERROR);
    EXPECT_EQ(disk, 0u);
    EXPECT_EQ(logical, 1u << 19);
}

TEST_F(DriveFileTest, FSAttachFillsTheBufferOrSaysHowBigItMustBe)
{
    const Drive& drive = *dosfs::FindDrive('T');
    const std::string fsdName = dosfs::FileSystemName(drive);
    const std::size_t dataSize = drive.source.empty() ? 0 : drive.source.size() + 1;
    const ULONG needed = static_cast<ULONG>(8 + 3 + fsdName.size() + 1 + dataSize);

    std::vector<unsigned char> storage(needed + 16, 0xAA);
    auto* buffer = reinterpret_cast<FSQBUFFER2*>(storage.data());
    ULONG size = needed - 1;
    EXPECT_EQ(DosQueryFSAttach("t:", 0, FSAIL_QUERYNAME, buffer, &size), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(storage[0], 0xAA); // nothing written

    size = static_cast<ULONG>(storage.size());
    ASSERT_EQ(DosQueryFSAttach("T:", 0, FSAIL_QUERYNAME, buffer, &size), NO_ERROR);
    EXPECT_EQ(size, needed);
    const char* text = NameOf(storage);
    EXPECT_STREQ(text, "T:");
    EXPECT_EQ(std::string(text + 3), fsdName);
    EXPECT_EQ(buffer->cbFSAData, dataSize);
    if (dataSize != 0)
    {
        EXPECT_EQ(std::string(text + 3 + fsdName.size() + 1), drive.source);
    }
    EXPECT_EQ(storage[needed], 0xAA); // nothing past the answer

    size = static_cast<ULONG>(storage.size());
    EXPECT_EQ(DosQueryFSAttach(nullptr, 20, FSAIL_DRVNUMBER, buffer, &size), NO_ERROR);
    EXPECT_STREQ(NameOf(storage), "T:");
}

TEST_F(DriveFileTest, FSAttachRefusesWhatIsNoDrive)
{
    std::vector<unsigned char> storage(256);
    auto* buffer = reinterpret_cast<FSQBUFFER2*>(storage.data());
    ULONG size = 256;
    for (const char* name : {"C:", "A:", "B:", "Q:", "T", "TT:", "", "T:x", "T:\\", "1:"})
    {
        size = 256;
        EXPECT_EQ(DosQueryFSAttach(name, 0, FSAIL_QUERYNAME, buffer, &size), ERROR_INVALID_DRIVE)
            << name;
    }
    EXPECT_EQ(DosQueryFSAttach(nullptr, 0, FSAIL_QUERYNAME, buffer, &size), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryFSAttach(nullptr, 3, FSAIL_DRVNUMBER, buffer, &size), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryFSAttach(nullptr, 99, FSAIL_DRVNUMBER, buffer, &size), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryFSAttach("T:", 0, FSAIL_QUERYNAME, nullptr, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryFSAttach("T:", 0, FSAIL_QUERYNAME, buffer, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryFSAttach("T:", 0, FSAIL_DEVNUMBER, buffer, &size), ERROR_INVALID_LEVEL);
}

TEST(DosError, RecordsTheChoiceAndSucceeds)
{
    EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR), NO_ERROR);
}

} // namespace
