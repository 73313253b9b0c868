#include "dos/Namespace.h"

#include "dos/CaseFold.h"
#include "dos/ListingCache.h"
#include "platform/errors.h"
#include "support/DriveFixture.h"

#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

using dosfs::Resolve;

class NamespaceTest : public DriveFixture
{
protected:
    std::string Resolved(const std::string& dos, Resolve mode = Resolve::Existing)
    {
        std::string native;
        const APIRET rc = dosfs::ToNative(dos, mode, native);
        return rc == NO_ERROR ? native : "error " + std::to_string(rc);
    }

    static APIRET ErrorOf(const std::string& dos, Resolve mode = Resolve::Existing)
    {
        std::string native;
        return dosfs::ToNative(dos, mode, native);
    }

    static std::string DosOf(const std::string& native)
    {
        std::string dos;
        const APIRET rc = dosfs::ToDos(native, dos);
        return rc == NO_ERROR ? dos : "error " + std::to_string(rc);
    }
};

// The name of U+F000 plus c in UTF-8.
std::string Private(char c)
{
    const char32_t code = 0xF000 + static_cast<unsigned char>(c);
    return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
}

std::vector<std::string> DirectoryOrder(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    while (const dirent* entry = readdir(dir))
    {
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

TEST_F(NamespaceTest, ResolvesEverySpellingOfAPathToTheNativeNames)
{
    const std::string file = Make("Data/Sub/File.txt");
    for (const char* dos :
         {"T:\\Data\\Sub\\File.txt", "T:\\DATA\\SUB\\FILE.TXT", "t:\\data\\sub\\file.txt",
          "T:/Data/Sub/File.txt", "T:/DATA\\sub/FILE.txt", "T:\\\\Data//Sub\\/File.txt",
          "T:\\Data\\Sub\\File.txt\\", "T:\\Data\\.\\Sub\\.\\File.txt",
          "T:\\Data\\Sub\\..\\Sub\\File.txt", "T:\\Other\\..\\Data\\Sub\\File.txt"})
    {
        EXPECT_EQ(Resolved(dos), file) << dos;
    }
    EXPECT_EQ(Resolved("T:\\"), Native(""));
    EXPECT_EQ(Resolved("T:\\data"), Native("Data"));
}

TEST_F(NamespaceTest, DotDotNeverLeavesTheDriveRoot)
{
    const std::string file = Make("Data/File.txt");
    EXPECT_EQ(Resolved("T:\\..\\..\\Data\\File.txt"), file);
    EXPECT_EQ(Resolved("T:\\Data\\..\\..\\..\\"), Native(""));
    EXPECT_EQ(Resolved("T:\\.."), Native(""));
}

TEST_F(NamespaceTest, ResolvesNonAsciiNamesCaseInsensitively)
{
    const std::string umlaut = Make("\xC3\x84rger.txt");        // Ärger.txt
    const std::string greek = Make("\xCE\xA3\xCE\xBF\xCF\x86"); // Σοφ
    const std::string broken = Make("\xFF"
                                    "Name");                    // not UTF-8
    EXPECT_EQ(Resolved("T:\\\xC3\xA4RGER.TXT"), umlaut);        // äRGER.TXT
    EXPECT_EQ(Resolved("T:\\\xCF\x83\xCE\x9F\xCE\xA6"), greek); // σΟΦ
    EXPECT_EQ(Resolved("T:\\\xFF"
                       "NAME"),
              broken);
    EXPECT_EQ(ErrorOf("T:\\\xFE"
                      "name"),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(NamespaceTest, AnExactNameWinsOverOnesThatDifferByCase)
{
    Make("readme");
    Make("README");
    Make("ReadMe");
    EXPECT_EQ(Resolved("T:\\README"), Native("README"));
    EXPECT_EQ(Resolved("T:\\readme"), Native("readme"));
    EXPECT_EQ(Resolved("T:\\ReadMe"), Native("ReadMe"));

    std::string first;
    for (const std::string& name : DirectoryOrder(Native("")))
    {
        if (dosfs::SameNameIgnoringCase(name, "readme"))
        {
            first = name;
            break;
        }
    }
    EXPECT_EQ(Resolved("T:\\rEADME"), Native(first));
}

TEST_F(NamespaceTest, MissingDirectoriesAndFilesGiveTheirErrors)
{
    Make("Data/File.txt");
    struct Case
    {
        const char* dos;
        Resolve mode;
        APIRET error;
    };
    for (const Case& c : {
             Case{"T:\\Data\\Missing.txt", Resolve::Existing, ERROR_FILE_NOT_FOUND},
             Case{"T:\\Missing\\File.txt", Resolve::Existing, ERROR_PATH_NOT_FOUND},
             Case{"T:\\Missing\\File.txt", Resolve::ParentExists, ERROR_PATH_NOT_FOUND},
             Case{"T:\\Data\\File.txt\\Inner", Resolve::Existing, ERROR_PATH_NOT_FOUND},
             Case{"T:\\Data\\File.txt\\Inner", Resolve::ParentExists, ERROR_PATH_NOT_FOUND},
             Case{"Q:\\Data", Resolve::Existing, ERROR_INVALID_DRIVE},
             Case{"1:\\Data", Resolve::Existing, ERROR_INVALID_NAME},
             Case{"T:\\Da*ta", Resolve::Existing, ERROR_INVALID_NAME},
             Case{"T:\\Data\\F?le.txt", Resolve::ParentExists, ERROR_INVALID_NAME},
             Case{"T:\\Data\\a:b", Resolve::ParentExists, ERROR_INVALID_NAME},
             Case{"T:\\Data\\<x>", Resolve::ParentExists, ERROR_INVALID_NAME},
             Case{"T:\\Data\\\"x|y\"", Resolve::ParentExists, ERROR_INVALID_NAME},
             Case{"", Resolve::Existing, ERROR_FILE_NOT_FOUND},
         })
    {
        EXPECT_EQ(ErrorOf(c.dos, c.mode), c.error) << c.dos;
    }
}

TEST_F(NamespaceTest, ParentExistsResolvesTheDirectoryAndKeepsANewName)
{
    Make("Data/Old.txt");
    EXPECT_EQ(Resolved("T:\\DATA\\New.TXT", Resolve::ParentExists), Native("Data/New.TXT"));
    // An existing name in another case is the file the caller means.
    EXPECT_EQ(Resolved("T:\\DATA\\OLD.TXT", Resolve::ParentExists), Native("Data/Old.txt"));
}

TEST_F(NamespaceTest, NamesWithCharactersDosCannotHoldRoundTrip)
{
    for (const char c : std::string("\\:*?\"<>|"))
    {
        const std::string nativeName = std::string("a") + c + "b";
        const std::string dosName = "a" + Private(c) + "b";
        EXPECT_EQ(dosfs::NativeNameToDos(nativeName), dosName) << c;
        EXPECT_EQ(dosfs::DosNameToNative(dosName), nativeName) << c;

        const std::string native = Make("Odd/" + nativeName);
        const std::string dos = DosOf(native);
        EXPECT_EQ(dos, "T:\\Odd\\" + dosName) << c;
        EXPECT_EQ(Resolved(dos), native) << c;
        EXPECT_EQ(Resolved("T:\\ODD\\A" + Private(c) + "B"), native) << c;
    }
}

TEST_F(NamespaceTest, ALongNativeNameOfSuchCharactersRoundTrips)
{
    const std::string nativeName(250, '?');
    const std::string native = Make(nativeName);
    const std::string dos = DosOf(native);
    EXPECT_EQ(dos.size(), 3 + 3 * nativeName.size());
    EXPECT_EQ(Resolved(dos), native);
}

TEST_F(NamespaceTest, AnUnreadableDirectoryStillFindsItsExactNames)
{
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root reads every directory";
    }
    const std::string file = Make("Locked/File.txt");
    std::filesystem::permissions(Native("Locked"), std::filesystem::perms::owner_exec);
    EXPECT_EQ(Resolved("T:\\LOCKED\\File.txt"), file);
    EXPECT_EQ(ErrorOf("T:\\LOCKED\\FILE.TXT"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Resolved("T:\\LOCKED\\New.txt", Resolve::ParentExists), Native("Locked/New.txt"));
    std::filesystem::permissions(Native("Locked"), std::filesystem::perms::owner_all);
}

TEST_F(NamespaceTest, OtherNamesPassThroughTheMappingUnchanged)
{
    for (const std::string name : {"plain.txt", "with space", "\xC3\xA9t\xC3\xA9", "\xFF\xFE",
                                   "\xEF\x80\xC1", "\xEF\x81\xBF" /* U+F07F */, "\x01\x1F"})
    {
        EXPECT_EQ(dosfs::NativeNameToDos(name), name);
        EXPECT_EQ(dosfs::DosNameToNative(name), name);
    }
}

TEST_F(NamespaceTest, ToDosGivesTheDrivePathOfANativePath)
{
    const std::string file = Make("Data/Sub/File.txt");
    EXPECT_EQ(DosOf(file), "T:\\Data\\Sub\\File.txt");
    EXPECT_EQ(DosOf(Native("")), "T:\\");
    EXPECT_EQ(DosOf(Native("") + "/"), "T:\\");
    EXPECT_EQ(DosOf(Native("Data") + "//Sub/./File.txt"), "T:\\Data\\Sub\\File.txt");
    EXPECT_EQ(DosOf(Native("Data/Sub/../Sub/File.txt")), "T:\\Data\\Sub\\File.txt");
    EXPECT_EQ(DosOf(Native("Data/NotThere.txt")), "T:\\Data\\NotThere.txt");
}

TEST_F(NamespaceTest, ToDosRefusesAPathOutsideEveryDrive)
{
    EXPECT_EQ(DosOf(Base().string()), "error " + std::to_string(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(DosOf("/proc/self"), "error " + std::to_string(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(DosOf(Native("") + "/../config"), "error " + std::to_string(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(DosOf(""), "error " + std::to_string(ERROR_PATH_NOT_FOUND));
}

TEST_F(NamespaceTest, ToDosFindsTheDriveThroughASymbolicLink)
{
    Make("Data/File.txt");
    const std::filesystem::path link = Base() / "link-to-tree";
    std::filesystem::create_directory_symlink(Native(""), link);
    EXPECT_EQ(DosOf((link / "Data/File.txt").string()), "T:\\Data\\File.txt");
}

TEST_F(NamespaceTest, RelativePathsStartAtTheCurrentDirectory)
{
    const std::string file = Make("Data/Sub/File.txt");
    Make("Other/");
    ChangeDirectory("Data");

    std::string current;
    ASSERT_EQ(dosfs::CurrentDirectory(current), NO_ERROR);
    EXPECT_EQ(current, "T:\\Data");

    EXPECT_EQ(Resolved("SUB\\FILE.TXT"), file);
    EXPECT_EQ(Resolved("sub/file.txt"), file);
    EXPECT_EQ(Resolved(".\\Sub\\File.txt"), file);
    EXPECT_EQ(Resolved("..\\DATA\\Sub\\File.txt"), file);
    EXPECT_EQ(Resolved("..\\..\\..\\Other"), Native("Other"));
    EXPECT_EQ(Resolved("\\Other"), Native("Other"));
    EXPECT_EQ(Resolved("T:Sub\\File.txt"), file);
    EXPECT_EQ(Resolved("T:"), Native("Data"));
    EXPECT_EQ(Resolved("."), Native("Data"));
    EXPECT_EQ(Resolved("New.txt", Resolve::ParentExists), Native("Data/New.txt"));
    EXPECT_EQ(DosOf("Sub/File.txt"), "T:\\Data\\Sub\\File.txt");
}

TEST_F(NamespaceTest, RelativePathsOutsideEveryDriveFail)
{
    ChangeDirectory("");
    ASSERT_EQ(chdir(Base().c_str()), 0);
    std::string current;
    EXPECT_EQ(dosfs::CurrentDirectory(current), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ErrorOf("tree"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ErrorOf("\\tree"), ERROR_PATH_NOT_FOUND);
    // With a drive, a relative path starts at the drive's root.
    EXPECT_EQ(Resolved("T:"), Native(""));
}

TEST_F(NamespaceTest, SymbolicLinksInsideAPathAreFollowed)
{
    const std::string file = Make("Data/Sub/File.txt");
    std::filesystem::create_directory_symlink(Native("Data"), Native("Link"));
    std::filesystem::create_directory_symlink("Loop", Native("Loop"));
    EXPECT_EQ(Resolved("T:\\LINK\\sub\\file.txt"), Native("Link/Sub/File.txt"));
    EXPECT_EQ(ErrorOf("T:\\LOOP\\x"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Resolved("T:\\loop"), Native("Loop")); // the link itself is an entry
}

TEST_F(NamespaceTest, AChangedDirectoryIsReadAgain)
{
    const std::string oldName = Make("Data/report.txt");
    EXPECT_EQ(Resolved("T:\\DATA\\REPORT.TXT"), oldName);

    std::filesystem::rename(oldName, Native("Data/Report.TXT"));
    EXPECT_EQ(Resolved("T:\\DATA\\REPORT.TXT"), Native("Data/Report.TXT"));

    EXPECT_EQ(ErrorOf("T:\\DATA\\ADDED.TXT"), ERROR_FILE_NOT_FOUND);
    Make("Data/added.txt");
    EXPECT_EQ(Resolved("T:\\DATA\\ADDED.TXT"), Native("Data/added.txt"));
}

// A listing is kept only for a directory whose timestamps have settled;
// with the wait taken away, the cache itself is used and must notice changes.
class ListingCacheTest : public NamespaceTest
{
protected:
    void SetUp() override
    {
        NamespaceTest::SetUp();
        dosfs::SetSettleSeconds(0);
    }
    void TearDown() override
    {
        dosfs::SetSettleSeconds(3);
        NamespaceTest::TearDown();
    }

    // Waits until the clock has moved past the directory's last change, so
    // that the next change gives it new timestamps.
    void LetSettle(const std::string& relative)
    {
        struct stat info = {};
        ASSERT_EQ(stat(Native(relative).c_str(), &info), 0);
        for (;;)
        {
            timespec now{};
            clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (now.tv_sec > info.st_ctim.tv_sec ||
                (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec > info.st_ctim.tv_nsec))
            {
                return;
            }
            std::this_thread::yield();
        }
    }
};

TEST_F(ListingCacheTest, ReadsAnUnchangedDirectoryOnce)
{
    Make("Data/a.txt");
    Make("Data/b.txt");
    LetSettle("Data");
    LetSettle("");
    EXPECT_EQ(Resolved("T:\\DATA\\A.TXT"), Native("Data/a.txt"));
    const std::size_t scans = dosfs::DirectoryScans();
    EXPECT_EQ(Resolved("T:\\DATA\\B.TXT"), Native("Data/b.txt"));
    EXPECT_EQ(Resolved("T:\\DATA\\A.TXT"), Native("Data/a.txt"));
    EXPECT_EQ(ErrorOf("T:\\DATA\\C.TXT"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(dosfs::DirectoryScans(), scans);
}

TEST_F(ListingCacheTest, NoticesARenameToAnotherCaseAndAnAddedName)
{
    const std::string oldName = Make("Data/report.txt");
    LetSettle("Data");
    EXPECT_EQ(Resolved("T:\\DATA\\REPORT.TXT"), oldName);

    std::filesystem::rename(oldName, Native("Data/Report.TXT"));
    EXPECT_EQ(Resolved("T:\\DATA\\REPORT.TXT"), Native("Data/Report.TXT"));

    LetSettle("Data");
    EXPECT_EQ(ErrorOf("T:\\DATA\\ADDED.TXT"), ERROR_FILE_NOT_FOUND);
    Make("Data/added.txt");
    EXPECT_EQ(Resolved("T:\\DATA\\ADDED.TXT"), Native("Data/added.txt"));
}

TEST_F(ListingCacheTest, ADirectoryReplacedUnderTheSameNameIsReadAgain)
{
    Make("Data/Old.txt");
    LetSettle("Data");
    EXPECT_EQ(Resolved("T:\\DATA\\OLD.TXT"), Native("Data/Old.txt"));
    std::filesystem::rename(Native("Data"), Native("Gone"));
    Make("Data/New.txt");
    EXPECT_EQ(ErrorOf("T:\\DATA\\OLD.TXT"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Resolved("T:\\DATA\\NEW.TXT"), Native("Data/New.txt"));
}

TEST_F(NamespaceTest, ThreadsResolveAtTheSameTime)
{
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i)
    {
        files.push_back(Make("Dir" + std::to_string(i) + "/File.txt"));
    }
    auto resolveAll = [&](int& wrong)
    {
        for (int round = 0; round < 50; ++round)
        {
            for (int i = 0; i < 20; ++i)
            {
                std::string native;
                if (dosfs::ToNative("T:\\DIR" + std::to_string(i) + "\\FILE.TXT", Resolve::Existing,
                                    native) != NO_ERROR ||
                    native != files[static_cast<std::size_t>(i)])
                {
                    ++wrong;
                }
            }
        }
    };
    int wrongA = 0;
    int wrongB = 0;
    std::thread a(resolveAll, std::ref(wrongA));
    std::thread b(resolveAll, std::ref(wrongB));
    a.join();
    b.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

TEST(CaseFold, MatchesNamesAsTheNamespaceDoes)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Case& c : {
             Case{"File.TXT", "file.txt", true}, Case{"file1", "file2", false},
             Case{"\xC3\x84RGER", "\xC3\xA4rger", true}, // Ä, ä
             Case{"STRASSE",
                  "stra\xC3\x9F"
                  "e",
                  false},                            // one letter is not two
             Case{"\xE1\xBA\x9E", "\xC3\x9F", true}, // ẞ, ß
             Case{"\xCF\x82", "\xCE\xA3", true},     // final sigma, capital sigma
             Case{"\xC7\x85", "\xC7\x86", true},     // titlecase Dž, dž
             Case{"\xD0\x96", "\xD0\xB6", true},     // Ж, ж
             Case{"\xFF"
                  "abc",
                  "\xFF"
                  "ABC",
                  true}, // bad bytes stay, letters fold
             Case{"\xFF", "\xFE", false}, Case{"\xC3", "\xC3\x84", false}, // cut short
             Case{"\xC0\x81", "\xC0\xA1", false}, // overlong forms are bytes
         })
    {
        EXPECT_EQ(dosfs::SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(dosfs::FoldName(c.a) == dosfs::FoldName(c.b), c.same) << c.a << " / " << c.b;
    }
}

} // namespace

namespace
{

// A path as Linux writes it stands for the DOS path of the drive that holds
// it, wherever the current directory is; outside every drive it is not found.
TEST_F(NamespaceTest, LinuxPathsResolveOnTheDriveThatHoldsThem)
{
    const std::string file = Make("Data/Sub/File.txt");
    ChangeDirectory("Data/Sub");
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    setenv("HOME", Native("Data").c_str(), 1);
    EXPECT_EQ(Resolved(file), file);
    // Spelt as Linux spells it: no name is looked up in another case.
    EXPECT_EQ(ErrorOf(Native("data/sub/file.txt")), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Resolved(Native("Data/Sub/../Sub/File.txt")), file);
    EXPECT_EQ(Resolved("~/Sub/File.txt"), file);
    EXPECT_EQ(Resolved("~"), Native("Data"));
    EXPECT_EQ(Resolved(Native("Data/New.txt"), Resolve::ParentExists), Native("Data/New.txt"));
    EXPECT_EQ(ErrorOf(Base().string()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ErrorOf("/nonexistent-tandrel/x"), ERROR_PATH_NOT_FOUND);
    // A backslash keeps its DOS meaning: the root of the current drive.
    EXPECT_EQ(Resolved("\\Data"), Native("Data"));
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(NamespaceTest, APlaceHasANameOnEveryDriveWhoseWalkReachesIt)
{
    Make("Sub/Inner/File.txt");
    Make(".hidden/Deep/");
    WriteDriveFile("T: " + Native("") + "\nU: " + Native("Sub") + "\nV: " + Native("") +
                   "\nW: " + Native(".hidden/Deep") + "\n");
    EXPECT_EQ(dosfs::DosNamesOnEveryDrive(Native("Sub/Inner")),
              (std::vector<std::string>{"T:\\Sub\\Inner", "V:\\Sub\\Inner", "U:\\Inner"}));
    EXPECT_EQ(dosfs::DosNamesOnEveryDrive(Native("")), (std::vector<std::string>{"T:\\", "V:\\"}));
    EXPECT_EQ(dosfs::DosNamesOnEveryDrive(Native(".hidden/Deep")),
              std::vector<std::string>{"W:\\"});
    EXPECT_TRUE(dosfs::DosNamesOnEveryDrive(Native("Sub/Missing")).empty());
    EXPECT_TRUE(dosfs::DosNamesOnEveryDrive(Base().string()).empty());
}

} // namespace
