// Directory enumeration, drives and paths taken apart.
#include "foundation/DirScan.h"

#include "DriveTree.h"

#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace
{

using Names = std::set<std::string>;

Names Scan(const std::string& searchSpec, FileAttributes mask)
{
    Names names;
    DirScan* scan = nullptr;
    for (String name = DirScanOpen(searchSpec.c_str(), mask, scan); name.Length() > 0;
         name = DirScanNext(scan))
    {
        EXPECT_NE(scan, nullptr);
        names.insert(name.Text());
    }
    DirScanClose(scan);
    return names;
}

class DirScanning : public DriveTree
{
};

TEST_F(DirScanning, TheMasksOfTheSearch)
{
    Make("d/plain.txt");
    chmod(Make("d/locked.txt").c_str(), 0444);
    Make("d/.dotfile");
    const std::string system = Make("d/system.sys");
    ASSERT_EQ(setxattr(system.c_str(), "user.DOSATTRIB", "0x24", 5, 0), 0);
    Make("d/sub/");
    Make("d/.hiddendir/");
    struct Case
    {
        FileAttributes mask;
        Names names;
    };
    const Case cases[] = {
        {0, {"plain.txt", "locked.txt"}},
        {AttrSystem | AttrHidden, {".dotfile", "system.sys"}},
        {AttrDirectory, {".", "..", "sub"}},
        {AttrReadOnly, {"locked.txt"}},
        {AttrArchive, {"plain.txt", "locked.txt"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Scan("T:\\d\\*.*", c.mask), c.names) << "mask " << c.mask;
    }
}

TEST_F(DirScanning, AnEmptyDirectoryGivesNoScan)
{
    Make("empty/");
    DirScan* scan = reinterpret_cast<DirScan*>(0x1);
    EXPECT_EQ(DirScanOpen("T:\\empty\\*.*", 0, scan).Length(), 0);
    EXPECT_EQ(scan, nullptr);
    DirScanClose(nullptr);
    EXPECT_EQ(DirScanNext(nullptr).Length(), 0);
}

TEST_F(DirScanning, SubdirectoriesOnlyWithTheDirectoryMask)
{
    Make("only/one/");
    Make("only/two/");
    EXPECT_TRUE(Scan("T:\\only\\*", 0).empty());
    EXPECT_EQ(Scan("T:\\only\\*", AttrDirectory), (Names{".", "..", "one", "two"}));
}

TEST_F(DirScanning, AMissingDirectoryIsNothingFound)
{
    DirScan* scan = nullptr;
    EXPECT_EQ(DirScanOpen("T:\\missing\\*.*", 0, scan).Length(), 0);
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(DirScanOpen("Q:\\*.*", AttrDirectory, scan).Length(), 0);
    EXPECT_EQ(DirScanOpen(String(), 0, scan).Length(), 0);
}

TEST_F(DirScanning, TheScanStaysOpenAtItsEnd)
{
    Make("one/file");
    DirScan* scan = nullptr;
    EXPECT_EQ(Shown(DirScanOpen("T:\\one\\*", 0, scan)), "file");
    EXPECT_EQ(DirScanNext(scan).Length(), 0);
    EXPECT_EQ(DirScanNext(scan).Length(), 0);
    DirScanClose(scan);
}

TEST_F(DirScanning, DrivesAndTheirFileSystems)
{
    EXPECT_EQ(Shown(DriveLetters()), "T");
    EXPECT_GT(FileSystemName("T:\\").Length(), 0);
    EXPECT_EQ(Shown(FileSystemName("T:\\")), Shown(FileSystemName("t:\\anything")));
    EXPECT_EQ(FileSystemName("Q:\\").Length(), 0);
}

TEST_F(DirScanning, PathsThatExist)
{
    Make("dir/file");
    EXPECT_TRUE(PathExists("T:\\DIR\\FILE"));
    EXPECT_TRUE(PathExists("T:\\dir"));
    EXPECT_TRUE(PathExists("T:\\"));
    EXPECT_FALSE(PathExists("T:\\dir\\other"));
    EXPECT_FALSE(PathExists(String()));
}

TEST_F(DirScanning, FullPathsInTheirOwnCase)
{
    Make("Dir/File.txt");
    EXPECT_EQ(Shown(FullPath("t:/dir/file.TXT")), "T:\\Dir\\File.txt");
    EXPECT_EQ(FullPath("Q:\\x").Length(), 0);
}

TEST_F(DirScanning, RelativePathsStartAtTheCurrentDirectory)
{
    Make("Dir/Sub/File.txt");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(Native("Dir"));
    EXPECT_EQ(Shown(FullPath("sub\\file.txt")), "T:\\Dir\\Sub\\File.txt");
    EXPECT_EQ(Shown(DriveOfPath("sub\\file.txt")), "T:");
    EXPECT_EQ(Shown(DirectoryOfPath("sub\\file.txt")), "\\Dir\\Sub\\");
    std::filesystem::current_path(saved);
    EXPECT_EQ(DriveOfPath("sub\\file.txt").Length(), 0) << "outside every drive";
}

TEST_F(DirScanning, PathsOnTheDrivesWhoseSearchReachesThem)
{
    Make("data/sub/file.txt");
    std::filesystem::create_directories(Native("other"));
    WriteDriveFile("T: " + Native("") + "\nU: " + Native("data/sub") + "\n");
    EXPECT_EQ(Shown(PathOnDrive("U:\\", "T:")), "T:\\data\\sub");
    EXPECT_EQ(Shown(PathOnDrive("u:/file.txt", "t:")), "T:\\data\\sub\\file.txt");
    EXPECT_EQ(Shown(PathOnDrive("U:\\", "U:")), "U:\\");
    EXPECT_EQ(PathOnDrive("T:\\other", "U:").Length(), 0);
    EXPECT_EQ(PathOnDrive("T:\\missing", "T:").Length(), 0);
    EXPECT_EQ(PathOnDrive("Q:\\", "T:").Length(), 0);
}

struct PathCase
{
    const char* path;
    const char* expected;
};

TEST(PathParts, DirectoryOfPath)
{
    const PathCase cases[] = {
        {"C:\\DIR\\SUB\\FILE.TXT", "\\DIR\\SUB\\"},
        {"C:\\", "\\"},
        {"C:\\DIR\\", "\\DIR\\"},
        {"C:/A\\B", "/A\\"},
        {"C:\\A/B\\C", "\\A/B\\"},
        {"C:/tmp/t/docs\\", "/tmp/t/docs\\"},
        {"C:/tmp/t/docs\\file.txt", "/tmp/t/docs\\"},
        {"C:/A/B/C.TXT", "/A/B/"},
        {"d:\\x", "\\"},
    };
    for (const PathCase& c : cases)
    {
        EXPECT_EQ(Shown(DirectoryOfPath(c.path)), c.expected) << c.path;
    }
}

TEST(PathParts, FileNameOfPath)
{
    const PathCase cases[] = {
        {"C:\\DIR\\FILE.TXT", "FILE.TXT"},
        {"C:NAME", "NAME"},
        {"NAME", "NAME"},
        {"C:/A/B", "B"},
        {"C:\\DIR\\", ""},
        {"A\\B/C", "C"},
    };
    for (const PathCase& c : cases)
    {
        EXPECT_EQ(Shown(FileNameOfPath(c.path)), c.expected) << c.path;
    }
}

TEST(PathParts, BaseNameOfPath)
{
    const PathCase cases[] = {
        {"C:\\DIR\\FILE.TXT", "FILE"},
        {"C:\\DIR\\ARCHIVE.TAR.GZ", "ARCHIVE.TAR"},
        {"C:\\DIR.X\\README", "README"},
        {".profile", ""},
    };
    for (const PathCase& c : cases)
    {
        EXPECT_EQ(Shown(BaseNameOfPath(c.path)), c.expected) << c.path;
    }
}

TEST(PathParts, DriveOfPath)
{
    EXPECT_EQ(Shown(DriveOfPath("d:\\x")), "D:");
    EXPECT_EQ(Shown(DriveOfPath("C:")), "C:");
}

TEST(PathParts, NullPaths)
{
    EXPECT_EQ(FileNameOfPath(String()).Length(), 0);
    EXPECT_EQ(BaseNameOfPath(String()).Length(), 0);
}

TEST(Attributes, FlagsAndSystemBits)
{
    struct Case
    {
        FileAttributes flag;
        USHORT bit;
    };
    const Case cases[] = {{AttrArchive, FILE_ARCHIVED},
                          {AttrDirectory, FILE_DIRECTORY},
                          {AttrSystem, FILE_SYSTEM},
                          {AttrHidden, FILE_HIDDEN},
                          {AttrReadOnly, FILE_READONLY}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(SystemAttributes(c.flag), c.bit);
        EXPECT_EQ(FrameworkAttributes(c.bit), c.flag);
    }
    EXPECT_EQ(SystemAttributes(31),
              FILE_ARCHIVED | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY);
}

} // namespace
