// File information, attributes, deletion, renaming and text EAs.
#include "foundation/FileInfo.h"

#include "DriveTree.h"
#include "platform/crt.h"
#include "support/FileCallSupport.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{

void SetWriteTime(const std::string& path, int year, int month, int day, int hour, int minute,
                  int second)
{
    filetest::SetWriteTime(path, filetest::LocalTime(year, month, day, hour, minute, second));
}

class FileInfo : public DriveTree
{
};

TEST_F(FileInfo, DateAndTimeOfTheLastWrite)
{
    const std::string file = Make("f");
    SetWriteTime(file, 2021, 6, 15, 10, 15, 31);
    SHORT year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    ASSERT_EQ(FileWriteDate("T:\\f", year, month, day), FileOk);
    EXPECT_EQ(year, 2021);
    EXPECT_EQ(month, 6);
    EXPECT_EQ(day, 15);
    ASSERT_EQ(FileWriteTime("T:\\f", hour, minute, second), FileOk);
    EXPECT_EQ(hour, 10);
    EXPECT_EQ(minute, 15);
    EXPECT_EQ(second, 31) << "to the second";
}

// The DOS fields hold 1980 to 2107 only; the calls give every year as it is.
TEST_F(FileInfo, EveryYearIsItself)
{
    const std::string file = Make("old");
    for (const int setYear : {1980, 1975, 1970, 2107, 2108, 2200})
    {
        SetWriteTime(file, setYear, 3, 4, 5, 6, 7);
        SHORT year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
        ASSERT_EQ(FileWriteDate("T:\\old", year, month, day), FileOk);
        ASSERT_EQ(FileWriteTime("T:\\old", hour, minute, second), FileOk);
        EXPECT_EQ(std::vector<int>({year, month, day, hour, minute, second}),
                  std::vector<int>({setYear, 3, 4, 5, 6, 7}))
            << setYear;
    }
}

TEST_F(FileInfo, AFileStampedZeroIsDatedAtTheEpoch)
{
    const std::string file = Make("epoch");
    filetest::SetWriteTime(file, 0);
    const time_t zero = 0;
    std::tm local{};
    ASSERT_NE(localtime_r(&zero, &local), nullptr);
    SHORT year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    ASSERT_EQ(FileWriteDate("T:\\epoch", year, month, day), FileOk);
    ASSERT_EQ(FileWriteTime("T:\\epoch", hour, minute, second), FileOk);
    EXPECT_EQ(std::vector<int>({year, month, day, hour, minute, second}),
              std::vector<int>({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec}));
}

TEST_F(FileInfo, AMissingFileHasNoDate)
{
    SHORT year = 0, month = 0, day = 0;
    EXPECT_EQ(FileWriteDate("T:\\missing", year, month, day), 6);
    EXPECT_EQ(FileWriteTime("T:\\nowhere\\missing", year, month, day), 5);
}

TEST_F(FileInfo, SizesAsStatGivesThem)
{
    std::ofstream(Native("five")) << "12345";
    Make("dir/");
    LONGLONG size = -1;
    ASSERT_EQ(FileSize("T:\\five", size), FileOk);
    EXPECT_EQ(size, 5);
    struct stat info
    {
    };
    ASSERT_EQ(stat(Native("dir").c_str(), &info), 0);
    ASSERT_EQ(FileSize("T:\\dir", size), FileOk);
    EXPECT_EQ(size, info.st_size);
    EXPECT_EQ(FileSize("T:\\missing", size), FileNotFound);
    EXPECT_EQ(FileSize("T:\\nowhere\\missing", size), FileNotFound);
}

TEST_F(FileInfo, SizesBeyondTwoAndFourGigabytesAreExact)
{
    const std::string file = Make("big");
    for (const LONGLONG length : {(3LL << 30) + 1, (5LL << 30) + 7})
    {
        ASSERT_EQ(truncate(file.c_str(), length), 0);
        LONGLONG size = -1;
        ASSERT_EQ(FileSize("T:\\big", size), FileOk);
        EXPECT_EQ(size, length);
    }
}

TEST_F(FileInfo, AttributesComeAndGo)
{
    Make("f");
    FileAttributes attributes = 0;
    ASSERT_EQ(FileGetAttributes("T:\\f", attributes), FileOk);
    EXPECT_EQ(attributes, AttrArchive);
    ASSERT_EQ(FileSetAttributes("T:\\f", AttrReadOnly | AttrSystem | AttrHidden), FileOk);
    ASSERT_EQ(FileGetAttributes("T:\\f", attributes), FileOk);
    EXPECT_EQ(attributes, AttrReadOnly | AttrSystem | AttrHidden);
    ASSERT_EQ(FileSetAttributes("T:\\f", AttrArchive), FileOk);
    ASSERT_EQ(FileGetAttributes("T:\\f", attributes), FileOk);
    EXPECT_EQ(attributes, AttrArchive);
    EXPECT_EQ(FileGetAttributes("T:\\missing", attributes), 6);
}

TEST_F(FileInfo, TheDirectoryFlagIsNotChanged)
{
    Make("file");
    Make("dir/");
    FileAttributes attributes = 0;
    ASSERT_EQ(FileSetAttributes("T:\\file", AttrDirectory | AttrArchive), FileOk);
    ASSERT_EQ(FileGetAttributes("T:\\file", attributes), FileOk);
    EXPECT_EQ(attributes, AttrArchive);
    ASSERT_EQ(FileSetAttributes("T:\\dir", AttrReadOnly), FileOk);
    ASSERT_EQ(FileGetAttributes("T:\\dir", attributes), FileOk);
    EXPECT_EQ(attributes, AttrDirectory | AttrReadOnly);
}

TEST_F(FileInfo, AReadOnlyOrHiddenFileIsDeleted)
{
    chmod(Make("ro").c_str(), 0444);
    Make("hidden");
    ASSERT_EQ(FileSetAttributes("T:\\hidden", AttrHidden | AttrReadOnly), FileOk);
    chmod(Make(".dot").c_str(), 0444);
    for (const char* name : {"ro", "hidden", ".dot"})
    {
        EXPECT_EQ(FileDelete((std::string("T:\\") + name).c_str()), FileOk) << name;
        EXPECT_FALSE(std::filesystem::exists(Native(name))) << name;
    }
}

TEST_F(FileInfo, ADirectoryIsNotDeletedAndKeepsItsFlags)
{
    Make("dir/");
    ASSERT_EQ(FileSetAttributes("T:\\dir", AttrReadOnly), FileOk);
    EXPECT_EQ(FileDelete("T:\\dir"), 2);
    FileAttributes attributes = 0;
    ASSERT_EQ(FileGetAttributes("T:\\dir", attributes), FileOk);
    EXPECT_EQ(attributes, AttrDirectory | AttrReadOnly);
    EXPECT_EQ(FileDelete("T:\\missing"), 6);
}

TEST_F(FileInfo, AFileThatIsNotDeletedKeepsItsFlags)
{
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root may delete from a folder it cannot write";
    }
    const std::string file = Make("shut/ro");
    chmod(file.c_str(), 0444);
    chmod(Native("shut").c_str(), 0555);
    const FileStatus status = FileDelete("T:\\shut\\ro");
    chmod(Native("shut").c_str(), 0755);
    EXPECT_NE(status, FileOk);
    struct stat facts
    {
    };
    ASSERT_EQ(stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0444u);
}

// A native path names the file it spells and no namesake in another case.
TEST_F(FileInfo, ANativePathNamesExactlyItsFile)
{
    const std::string file = Make("notes.txt");
    EXPECT_EQ(std::string(FileNativePath("T:\\NOTES.TXT").Text()), file);
    const std::string twin = Native("NOTES.TXT");
    EXPECT_EQ(FileNativePath(twin.c_str()).Length(), 0);
    EXPECT_EQ(FileDelete(twin.c_str()), FileNotFound);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(FileDelete(file.c_str()), FileOk);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(FileInfo, RenamesWithoutReplacing)
{
    Make("old");
    Make("taken");
    EXPECT_EQ(FileRename("T:\\old", "T:\\new"), FileOk);
    EXPECT_TRUE(std::filesystem::exists(Native("new")));
    EXPECT_EQ(FileRename("T:\\new", "T:\\taken"), 14);
    EXPECT_EQ(FileRename("T:\\missing", "T:\\other"), 6);
    // A new name that differs only in case is the same name: the file takes it.
    EXPECT_EQ(FileRename("T:\\NEW", "T:\\New"), FileOk);
    EXPECT_TRUE(std::filesystem::exists(Native("New")));
    EXPECT_FALSE(std::filesystem::exists(Native("new")));
}

TEST_F(FileInfo, ATextEaIsStoredAsAnOs2ClientStoresIt)
{
    const std::string file = Make("named");
    ASSERT_EQ(FileWriteTextEA("T:\\named", ".LONGNAME", "A long name"), FileOk);
    std::array<char, 64> value{};
    const ssize_t length = getxattr(file.c_str(), "user..LONGNAME", value.data(), value.size());
    ASSERT_EQ(length, 4 + 11);
    EXPECT_EQ(std::string(value.data(), 4), std::string("\xFD\xFF\x0B\x00", 4));
    EXPECT_EQ(std::string(value.data() + 4, 11), "A long name");

    const std::string command = "getfattr --only-values -n user..LONGNAME " + file + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        std::array<char, 64> shown{};
        const std::size_t read = fread(shown.data(), 1, shown.size(), pipe);
        if (pclose(pipe) == 0)
        {
            EXPECT_EQ(std::string(shown.data(), read), std::string(value.data(), 15))
                << "what getfattr shows";
        }
    }

    ASSERT_EQ(FileWriteTextEA("T:\\named", ".LONGNAME", ""), FileOk);
    EXPECT_EQ(getxattr(file.c_str(), "user..LONGNAME", value.data(), value.size()), 4)
        << "an empty text is still a value";
    EXPECT_EQ(FileWriteTextEA("T:\\missing", ".LONGNAME", "x"), 6);
    EXPECT_EQ(FileWriteTextEA("T:\\named", "", "x"), 23);
    EXPECT_EQ(FileWriteTextEA("T:\\named", "BAD/NAME", "x"), 23);
}

TEST(FileStatuses, FromSystemReturnCodes)
{
    const std::pair<APIRET, FileStatus> cases[] = {
        {NO_ERROR, 0},
        {ERROR_FILE_NOT_FOUND, 6},
        {ERROR_PATH_NOT_FOUND, 5},
        {ERROR_ACCESS_DENIED, 2},
        {ERROR_SHARING_VIOLATION, 2},
        {ERROR_SHARING_BUFFER_EXCEEDED, 2},
        {ERROR_DIRECTORY, 2},
        {ERROR_DRIVE_LOCKED, 3},
        {ERROR_BUFFER_OVERFLOW, 21},
        {ERROR_DISK_FULL, 16},
        {ERROR_INVALID_EA_NAME, 23},
        {ERROR_INVALID_PARAMETER, 18},
        {ERROR_EAS_NOT_SUPPORTED, 18},
    };
    for (const auto& [rc, status] : cases)
    {
        EXPECT_EQ(FileStatusOfReturnCode(rc), status) << rc;
    }
}

TEST(FileStatuses, FromRuntimeErrorNumbers)
{
    const std::pair<int, FileStatus> cases[] = {
        {crt::CRT_ENOMEM, 8},  {crt::CRT_ENOTDIR, 4}, {crt::CRT_ENOENT, 6},
        {crt::CRT_EACCES, 2},  {crt::CRT_EEXIST, 14}, {crt::CRT_EXDEV, 13},
        {crt::CRT_ENOSPC, 16}, {crt::CRT_EOTHER, 18}, {0, 18},
    };
    for (const auto& [number, status] : cases)
    {
        EXPECT_EQ(FileStatusOfErrorNumber(number), status) << number;
    }
}

} // namespace
