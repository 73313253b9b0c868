// DosQueryPathInfo and DosSetPathInfo: status, full names, attributes, times.
#include "support/FileCallSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>

namespace
{

using filetest::LocalTime;
using filetest::SetWriteTime;
using filetest::Xattr;

class PathInfo : public DriveFixture
{
protected:
    FILESTATUS3 Status(const std::string& dosPath)
    {
        FILESTATUS3 status{};
        EXPECT_EQ(DosQueryPathInfo(dosPath.c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR)
            << dosPath;
        return status;
    }

    ULONG Attributes(const std::string& dosPath) { return Status(dosPath).attrFile; }

    APIRET SetAttributes(const std::string& dosPath, ULONG attributes)
    {
        FILESTATUS3 status = Status(dosPath);
        status.attrFile = attributes;
        return DosSetPathInfo(dosPath.c_str(), FIL_STANDARD, &status, sizeof status, 0);
    }

    std::string FullName(const std::string& dosPath, APIRET expected = NO_ERROR)
    {
        char buffer[CCHMAXPATH];
        EXPECT_EQ(DosQueryPathInfo(dosPath.c_str(), FIL_QUERYFULLNAME, buffer, sizeof buffer),
                  expected)
            << dosPath;
        return expected == NO_ERROR ? std::string(buffer) : std::string();
    }
};

struct DateTime
{
    int year, month, day, hour, minute, second;
};

DateTime Written(const FILESTATUS3& status)
{
    return {1980 + status.fdateLastWrite.year, status.fdateLastWrite.month,
            status.fdateLastWrite.day,         status.ftimeLastWrite.hours,
            status.ftimeLastWrite.minutes,     status.ftimeLastWrite.twosecs * 2};
}

bool operator==(const DateTime& a, const DateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

std::ostream& operator<<(std::ostream& out, const DateTime& d)
{
    return out << d.year << '-' << d.month << '-' << d.day << ' ' << d.hour << ':' << d.minute
               << ':' << d.second;
}

TEST_F(PathInfo, DatesAndTimesAreLocalAndClampedToWhatTheFieldsHold)
{
    struct Case
    {
        DateTime set;
        DateTime reported;
    };
    const Case cases[] = {
        {{2021, 6, 15, 10, 15, 31}, {2021, 6, 15, 10, 15, 30}},
        {{1980, 1, 1, 0, 0, 0}, {1980, 1, 1, 0, 0, 0}},
        {{1975, 7, 4, 12, 0, 0}, {1980, 1, 1, 0, 0, 0}},
        {{2107, 12, 31, 23, 59, 59}, {2107, 12, 31, 23, 59, 58}},
        {{2150, 3, 1, 8, 0, 0}, {2107, 12, 31, 23, 59, 58}},
    };
    const std::string file = Make("dated");
    for (const Case& c : cases)
    {
        const DateTime& s = c.set;
        SetWriteTime(file, LocalTime(s.year, s.month, s.day, s.hour, s.minute, s.second));
        EXPECT_EQ(Written(Status("T:\\dated")), c.reported) << "set " << s;
    }
}

TEST_F(PathInfo, SizesAreClampedToThirtyTwoBits)
{
    const std::string big = Make("big");
    ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);
    const FILESTATUS3 status = Status("T:\\big");
    EXPECT_EQ(status.cbFile, 0xFFFFFFFFu);
    EXPECT_EQ(status.attrFile, FILE_ARCHIVED);
    Make("small");
    EXPECT_EQ(Status("T:\\small").cbFile, 1u);
}

DateTime WrittenInFull(const FDATETIMEL& moment)
{
    return {moment.year, moment.month, moment.day, moment.hours, moment.minutes, moment.seconds};
}

bool SameDosFields(const FILESTATUS3& narrow, const FILESTATUS4L& wide)
{
    return Written(narrow) ==
               Written(FILESTATUS3{wide.fdateCreation, wide.ftimeCreation, wide.fdateLastAccess,
                                   wide.ftimeLastAccess, wide.fdateLastWrite, wide.ftimeLastWrite,
                                   0, 0, wide.attrFile}) &&
           narrow.attrFile == wide.attrFile;
}

// Both wide levels, asked by path, and again just after a listing of the
// folder, which answers from what the listing read.
TEST_F(PathInfo, TheWideLevelsGiveTheWholeYearAndTheWholeSize)
{
    const DateTime moments[] = {
        {1970, 1, 1, 0, 0, 0},      {1975, 7, 4, 12, 0, 1}, {2021, 6, 15, 10, 15, 31},
        {2107, 12, 31, 23, 59, 59}, {2108, 1, 1, 0, 0, 0},  {2200, 3, 1, 8, 9, 10},
    };
    const std::string file = Make("wide");
    const LONGLONG length = (5LL << 30) + 3;
    ASSERT_EQ(truncate(file.c_str(), length), 0);
    for (const DateTime& m : moments)
    {
        SetWriteTime(file, LocalTime(m.year, m.month, m.day, m.hour, m.minute, m.second));
        for (const bool listedFirst : {false, true})
        {
            SCOPED_TRACE(listedFirst ? "after a listing" : "by path");
            HDIR dir = HDIR_CREATE;
            FILEFINDBUF3 found{};
            ULONG count = 1;
            if (listedFirst)
            {
                ASSERT_EQ(DosFindFirst("T:\\*", &dir, FILE_NORMAL, &found, sizeof found, &count,
                                       FIL_STANDARD),
                          NO_ERROR);
            }
            FILESTATUS3L standard{};
            FILESTATUS4L withEas{};
            ASSERT_EQ(DosQueryPathInfo("T:\\wide", FIL_STANDARDL, &standard, sizeof standard),
                      NO_ERROR);
            ASSERT_EQ(DosQueryPathInfo("T:\\wide", FIL_QUERYEASIZEL, &withEas, sizeof withEas),
                      NO_ERROR);
            const FILESTATUS3 narrow = Status("T:\\wide");
            if (listedFirst)
            {
                EXPECT_EQ(DosFindClose(dir), NO_ERROR);
            }
            EXPECT_EQ(WrittenInFull(standard.dtLastWrite), m);
            EXPECT_EQ(WrittenInFull(withEas.dtLastWrite), m);
            EXPECT_EQ(standard.cbFile, length);
            EXPECT_EQ(withEas.cbFile, length);
            EXPECT_EQ(withEas.cbList, 4u) << "no extended attributes";
            EXPECT_TRUE(SameDosFields(narrow, withEas)) << "the DOS fields stay as they were";
            EXPECT_EQ(narrow.cbFile, 0xFFFFFFFFu);
        }
    }
}

TEST_F(PathInfo, TheWideLevelsAreForQueriesOnly)
{
    Make("f");
    FILESTATUS3L standard{};
    FILESTATUS4L withEas{};
    EXPECT_EQ(DosQueryPathInfo("T:\\f", FIL_STANDARDL, &standard, sizeof standard - 1),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryPathInfo("T:\\f", FIL_QUERYEASIZEL, &withEas, sizeof withEas - 1),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryPathInfo("T:\\missing", FIL_STANDARDL, &standard, sizeof standard),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(DosQueryPathInfo("T:\\f", FIL_STANDARDL, &standard, sizeof standard), NO_ERROR);
    EXPECT_EQ(DosSetPathInfo("T:\\f", FIL_STANDARDL, &standard, sizeof standard, 0),
              ERROR_INVALID_LEVEL);
}

TEST_F(PathInfo, ACreationDateIsAlwaysThere)
{
    Make("new");
    const FILESTATUS3 status = Status("T:\\new");
    EXPECT_NE(status.fdateCreation.month, 0u);
    EXPECT_NE(status.fdateLastAccess.month, 0u);
}

TEST_F(PathInfo, BadRequestsGetTheirErrors)
{
    Make("f");
    FILESTATUS3 status{};
    EXPECT_EQ(DosQueryPathInfo("T:\\f", FIL_STANDARD, &status, sizeof status - 1),
              ERROR_BUFFER_OVERFLOW);
    FILESTATUS4 withEas{};
    EXPECT_EQ(DosQueryPathInfo("T:\\f", FIL_QUERYEASIZE, &withEas, sizeof withEas - 1),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryPathInfo("T:\\f", 9, &status, sizeof status), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosQueryPathInfo(nullptr, FIL_STANDARD, &status, sizeof status),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryPathInfo("T:\\f", FIL_STANDARD, nullptr, sizeof status),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryPathInfo("T:\\missing", FIL_STANDARD, &status, sizeof status),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosQueryPathInfo("T:\\missing\\f", FIL_STANDARD, &status, sizeof status),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetPathInfo("T:\\f", 9, &status, sizeof status, 0), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosSetPathInfo("T:\\f", FIL_STANDARD, &status, sizeof status, 0x100),
              ERROR_INVALID_PARAMETER);
}

TEST_F(PathInfo, FullNamesComeInTheirOwnCase)
{
    Make("Data/Report.txt");
    EXPECT_EQ(FullName("t:\\DATA\\REPORT.TXT"), "T:\\Data\\Report.txt");
    EXPECT_EQ(FullName("T:/data/report.txt"), "T:\\Data\\Report.txt");
    EXPECT_EQ(FullName("T:\\data\\New File"), "T:\\Data\\New File") << "need not exist";
    EXPECT_EQ(FullName("T:\\"), "T:\\");
    EXPECT_EQ(FullName("T:\\data\\..\\data\\.\\report.txt"), "T:\\Data\\Report.txt");
    ChangeDirectory("Data");
    EXPECT_EQ(FullName("report.txt"), "T:\\Data\\Report.txt");
    FullName("T:\\missing\\x", ERROR_PATH_NOT_FOUND);
}

TEST_F(PathInfo, AFullNameLongerThanTheBufferOverflows)
{
    Make("abc");
    char buffer[8];
    EXPECT_EQ(DosQueryPathInfo("T:\\abc", FIL_QUERYFULLNAME, buffer, 6), ERROR_BUFFER_OVERFLOW)
        << "no room for the zero byte";
    EXPECT_EQ(DosQueryPathInfo("T:\\abc", FIL_QUERYFULLNAME, buffer, 7), NO_ERROR);
    EXPECT_STREQ(buffer, "T:\\abc");
}

TEST_F(PathInfo, WhatIsArchivedByDefault)
{
    Make("file");
    Make("dir/");
    EXPECT_EQ(Attributes("T:\\file"), FILE_ARCHIVED);
    EXPECT_EQ(Attributes("T:\\dir"), FILE_DIRECTORY);
    EXPECT_EQ(Attributes("T:\\"), FILE_DIRECTORY);
}

TEST_F(PathInfo, ReadOnlyIsTheOwnersWriteBit)
{
    const std::string file = Make("ro");
    chmod(file.c_str(), 0664);
    ASSERT_EQ(SetAttributes("T:\\ro", FILE_READONLY | FILE_ARCHIVED), NO_ERROR);
    EXPECT_EQ(filetest::ModeOf(file) & 0777, 0464u);
    EXPECT_EQ(Attributes("T:\\ro"), FILE_READONLY | FILE_ARCHIVED);
    ASSERT_EQ(SetAttributes("T:\\ro", FILE_ARCHIVED), NO_ERROR);
    EXPECT_EQ(filetest::ModeOf(file) & 0777, 0664u);
    EXPECT_FALSE(Xattr(file, "user.DOSATTRIB").has_value()) << "nothing else changed";
}

TEST_F(PathInfo, ArchiveSystemAndHiddenAreStoredAsFileServersStoreThem)
{
    const std::string file = Make("stored");
    ASSERT_EQ(SetAttributes("T:\\stored", FILE_ARCHIVED | FILE_SYSTEM), NO_ERROR);
    EXPECT_EQ(Xattr(file, "user.DOSATTRIB"), std::string("0x24", 5));
    EXPECT_EQ(Attributes("T:\\stored"), FILE_ARCHIVED | FILE_SYSTEM);
    ASSERT_EQ(SetAttributes("T:\\stored", FILE_HIDDEN), NO_ERROR);
    EXPECT_EQ(Xattr(file, "user.DOSATTRIB"), std::string("0x2", 4));
    EXPECT_EQ(Attributes("T:\\stored"), FILE_HIDDEN);

    const std::string dir = Make("sysdir/");
    ASSERT_EQ(SetAttributes("T:\\sysdir", FILE_DIRECTORY | FILE_SYSTEM), NO_ERROR);
    EXPECT_EQ(Xattr(dir, "user.DOSATTRIB"), std::string("0x14", 5));
    EXPECT_EQ(Attributes("T:\\sysdir"), FILE_DIRECTORY | FILE_SYSTEM);
}

TEST_F(PathInfo, ABinaryRecordKeepsItsOtherFields)
{
    const std::string file = Make("samba");
    const std::string record("\0\0\4\0\4\0\0\0\x11\0\0\0\x20\0\0\0"
                             "ITIMEXXXCREATEXX",
                             32);
    filetest::SetXattr(file, "user.DOSATTRIB", record);
    ASSERT_EQ(SetAttributes("T:\\samba", FILE_ARCHIVED | FILE_SYSTEM), NO_ERROR);
    const auto value = Xattr(file, "user.DOSATTRIB");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->size(), record.size());
    EXPECT_EQ(static_cast<unsigned char>((*value)[12]), 0x24);
    EXPECT_EQ(value->substr(16), record.substr(16));
}

TEST_F(PathInfo, HiddenCannotBeClearedOnADotName)
{
    const std::string file = Make(".hidden");
    chmod(file.c_str(), 0444);
    EXPECT_EQ(Attributes("T:\\.hidden"), FILE_HIDDEN | FILE_ARCHIVED | FILE_READONLY);
    EXPECT_EQ(SetAttributes("T:\\.hidden", FILE_ARCHIVED), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Attributes("T:\\.hidden"), FILE_HIDDEN | FILE_ARCHIVED)
        << "what could be applied was applied";
    EXPECT_EQ(SetAttributes("T:\\.hidden", FILE_HIDDEN | FILE_ARCHIVED | FILE_SYSTEM), NO_ERROR);
    EXPECT_EQ(Attributes("T:\\.hidden"), FILE_HIDDEN | FILE_ARCHIVED | FILE_SYSTEM);
}

TEST_F(PathInfo, AttributeBitsBeyondTheFiveAreRefused)
{
    Make("f");
    EXPECT_EQ(SetAttributes("T:\\f", FILE_ARCHIVED | 0x08), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetAttributes("T:\\f", FILE_ARCHIVED | FILE_DIRECTORY), NO_ERROR)
        << "the directory bit is the file's own and ignored";
    EXPECT_EQ(Attributes("T:\\f"), FILE_ARCHIVED);
}

TEST_F(PathInfo, SpecialFilesAreSystemAndKeepIt)
{
    ASSERT_EQ(mkfifo(Native("fifo").c_str(), 0644), 0);
    EXPECT_EQ(Attributes("T:\\fifo"), FILE_SYSTEM);
    EXPECT_EQ(SetAttributes("T:\\fifo", FILE_SYSTEM), NO_ERROR) << "no change";
    EXPECT_EQ(SetAttributes("T:\\fifo", FILE_ARCHIVED), ERROR_ACCESS_DENIED);
}

TEST_F(PathInfo, ALinkIsDescribedItself)
{
    Make("dir/");
    const std::string file = Make("readonly");
    chmod(file.c_str(), 0444);
    std::filesystem::create_directory_symlink(Native("dir"), Native("to-dir"));
    std::filesystem::create_symlink(Native("readonly"), Native("to-readonly"));
    EXPECT_EQ(Attributes("T:\\to-dir"), FILE_ARCHIVED);
    EXPECT_EQ(Attributes("T:\\to-readonly"), FILE_ARCHIVED);
    EXPECT_EQ(SetAttributes("T:\\to-readonly", FILE_ARCHIVED | FILE_SYSTEM), ERROR_ACCESS_DENIED)
        << "a link keeps no attributes";
    EXPECT_EQ(filetest::ModeOf(file) & 0777, 0444u);
}

TEST_F(PathInfo, ReadingAndWritingTheStatusBackChangesNoTime)
{
    const std::string file = Make("exact");
    SetWriteTime(file, LocalTime(2020, 2, 29, 13, 14, 15), 123456789);
    ASSERT_EQ(SetAttributes("T:\\exact", FILE_ARCHIVED | FILE_READONLY), NO_ERROR);
    struct stat info
    {
    };
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, LocalTime(2020, 2, 29, 13, 14, 15));
    EXPECT_EQ(info.st_mtim.tv_nsec, 123456789);
}

TEST_F(PathInfo, DatesThatAreSetChangeTheTimes)
{
    const std::string file = Make("retimed");
    SetWriteTime(file, LocalTime(2020, 1, 1, 0, 0, 0));
    FILESTATUS3 status = Status("T:\\retimed");
    status.fdateLastWrite.year = 2001 - 1980;
    status.fdateLastWrite.month = 9;
    status.fdateLastWrite.day = 11;
    status.ftimeLastWrite.hours = 8;
    status.ftimeLastWrite.minutes = 46;
    status.ftimeLastWrite.twosecs = 20;
    status.fdateLastAccess = FDATE{};
    status.ftimeLastAccess = FTIME{};
    ASSERT_EQ(DosSetPathInfo("T:\\retimed", FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
    struct stat info
    {
    };
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, LocalTime(2001, 9, 11, 8, 46, 40));
    EXPECT_EQ(info.st_atime, LocalTime(2020, 1, 1, 0, 0, 0)) << "a zero date leaves it";

    status.fdateLastWrite.month = 13;
    EXPECT_EQ(DosSetPathInfo("T:\\retimed", FIL_STANDARD, &status, sizeof status, 0),
              ERROR_INVALID_PARAMETER);
}

TEST_F(PathInfo, WithoutExtendedAttributesNothingCanBeStored)
{
    Make("ram/");
    filetest::ScopedMount ramfs("none", Native("ram"), "ramfs", 0);
    if (!ramfs.Mounted())
    {
        GTEST_SKIP() << "cannot mount a ramfs (no extended attributes) here: " << ramfs.Error();
    }
    Make("ram/file");
    EXPECT_EQ(Attributes("T:\\ram\\file"), FILE_ARCHIVED);
    EXPECT_EQ(SetAttributes("T:\\ram\\file", FILE_ARCHIVED | FILE_READONLY), NO_ERROR)
        << "read-only lives in the mode";
    EXPECT_EQ(SetAttributes("T:\\ram\\file", FILE_ARCHIVED | FILE_SYSTEM), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetAttributes("T:\\ram\\file", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Attributes("T:\\ram\\file"), FILE_ARCHIVED);
}

// mkfs.vfat on the PATH or in the system folders, which an ordinary user's
// PATH leaves out; empty when dosfstools is not installed.
std::string MkfsVfat()
{
    for (const std::string folder : {"", "/usr/sbin/", "/sbin/"})
    {
        if (std::system(("command -v " + folder + "mkfs.vfat >/dev/null 2>&1").c_str()) == 0)
        {
            return folder + "mkfs.vfat";
        }
    }
    return {};
}

// The FAT attribute byte, on a FAT image mounted through a loop device.
TEST_F(PathInfo, FatKeepsTheAttributeByte)
{
    if (geteuid() != 0)
    {
        GTEST_SKIP() << "mounting a FAT image needs root";
    }
    const std::string mkfs = MkfsVfat();
    if (mkfs.empty())
    {
        GTEST_SKIP() << "mkfs.vfat (dosfstools) is not installed";
    }
    const std::string image = (Base() / "fat.img").string();
    {
        const int fd = open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 4 << 20), 0);
        close(fd);
    }
    ASSERT_EQ(std::system((mkfs + " " + image + " >/dev/null 2>&1").c_str()), 0);
    Make("fat/");
    const std::string mount = "mount -o loop " + image + " " + Native("fat") + " >/dev/null 2>&1";
    if (std::system(mount.c_str()) != 0)
    {
        GTEST_SKIP() << "cannot loop-mount a FAT image here (vfat is not in the kernel)";
    }
    struct Unmount
    {
        std::string target;
        ~Unmount() { umount2(target.c_str(), MNT_DETACH); }
    } unmount{Native("fat")};
    Make("fat/FILE.TXT");
    EXPECT_EQ(Attributes("T:\\fat\\FILE.TXT"), FILE_ARCHIVED);
    EXPECT_EQ(SetAttributes("T:\\fat\\FILE.TXT", FILE_SYSTEM | FILE_HIDDEN), NO_ERROR);
    EXPECT_EQ(Attributes("T:\\fat\\FILE.TXT"), FILE_SYSTEM | FILE_HIDDEN);
    EXPECT_EQ(SetAttributes("T:\\fat\\FILE.TXT", FILE_READONLY), NO_ERROR);
    EXPECT_EQ(Attributes("T:\\fat\\FILE.TXT"), FILE_READONLY);
}

} // namespace
