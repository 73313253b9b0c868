// What a search has learnt of its entries answers the queries that follow it
// at once, and never a query that should see a change.
#include "dos/ListedFacts.h"

#include "dos/ListingCache.h"
#include "support/FileCallSupport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

class ListedFacts : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        // Taken away, so that the attributes of these new files are kept too.
        dosfs::SetSettleSeconds(0);
        Make("d/plain.txt");
        Make("d/locked.txt");
        chmod(Native("d/locked.txt").c_str(), 0444);
        Make("d/.dotfile");
        Make("d/system.sys");
        filetest::SetXattr(Native("d/system.sys"), "user.DOSATTRIB", std::string("0x24", 5));
        Make("d/tagged.txt");
        filetest::SetXattr(Native("d/tagged.txt"), "user.comment", "a comment");
        filetest::SetWriteTime(Native("d/plain.txt"), filetest::LocalTime(2001, 2, 3, 4, 5, 6));
    }

    void TearDown() override
    {
        CloseSearch();
        dosfs::SetSettleSeconds(3);
        DriveFixture::TearDown();
    }

    // Opens a search that stops at name, and leaves it open.
    void ListUpTo(const std::string& spec, ULONG attribute, const std::string& name)
    {
        CloseSearch();
        FILEFINDBUF3 entry{};
        ULONG count = 1;
        APIRET rc = DosFindFirst(spec.c_str(), &handle_, attribute, &entry, sizeof entry, &count,
                                 FIL_STANDARD);
        while (rc == NO_ERROR && name != entry.achName)
        {
            count = 1;
            rc = DosFindNext(handle_, &entry, sizeof entry, &count);
        }
        ASSERT_EQ(rc, NO_ERROR) << name << " is not listed";
        listed_ = entry;
    }

    void CloseSearch()
    {
        if (handle_ != HDIR_CREATE)
        {
            EXPECT_EQ(DosFindClose(handle_), NO_ERROR);
            handle_ = HDIR_CREATE;
        }
    }

    // Waits until the clock has moved on, so that the next change of the
    // file gives it a new change time even on a coarse clock.
    void LetTheClockMove() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    HDIR handle_ = HDIR_CREATE;
    FILEFINDBUF3 listed_{};
};

APIRET Standard(const std::string& path, FILESTATUS3& status)
{
    status = FILESTATUS3{};
    return DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status);
}

APIRET EaSize(const std::string& path, FILESTATUS4& status)
{
    status = FILESTATUS4{};
    return DosQueryPathInfo(path.c_str(), FIL_QUERYEASIZE, &status, sizeof status);
}

bool SameStatus(const FILESTATUS3& a, const FILESTATUS3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(ListedFacts, AQueryRightAfterTheListingAnswersAsAQueryAfterTheSearch)
{
    const std::string names[] = {"plain.txt", "locked.txt", ".dotfile", "system.sys", "tagged.txt"};
    for (const std::string& name : names)
    {
        const std::string path = "T:\\d\\" + name;
        ListUpTo("T:\\d\\*", FILE_HIDDEN | FILE_SYSTEM, name);
        FILESTATUS3 during{};
        FILESTATUS4 eaDuring{};
        ASSERT_EQ(Standard(path, during), NO_ERROR) << name;
        ASSERT_EQ(EaSize(path, eaDuring), NO_ERROR) << name;
        EXPECT_EQ(during.attrFile, listed_.attrFile) << name;
        CloseSearch();
        FILESTATUS3 after{};
        FILESTATUS4 eaAfter{};
        ASSERT_EQ(Standard(path, after), NO_ERROR) << name;
        ASSERT_EQ(EaSize(path, eaAfter), NO_ERROR) << name;
        EXPECT_TRUE(SameStatus(during, after)) << name;
        EXPECT_EQ(eaDuring.cbList, eaAfter.cbList) << name;
        EXPECT_EQ(eaDuring.attrFile, eaAfter.attrFile) << name;
    }
}

TEST_F(ListedFacts, ChangesMadeThroughTheSystemAreSeenAtOnce)
{
    const std::string path = "T:\\d\\plain.txt";
    ListUpTo("T:\\d\\*", 0, "plain.txt");
    FILESTATUS3 status{};
    ASSERT_EQ(Standard(path, status), NO_ERROR);
    status.attrFile = FILE_READONLY | FILE_SYSTEM;
    ASSERT_EQ(DosSetPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
    ASSERT_EQ(Standard(path, status), NO_ERROR);
    EXPECT_EQ(status.attrFile, ULONG{FILE_READONLY | FILE_SYSTEM});

    ListUpTo("T:\\d\\*", 0, "tagged.txt");
    ASSERT_EQ(DosDelete("T:\\d\\tagged.txt"), NO_ERROR);
    EXPECT_EQ(Standard("T:\\d\\tagged.txt", status), ERROR_FILE_NOT_FOUND);

    ListUpTo("T:\\d\\*", FILE_SYSTEM, "system.sys");
    ASSERT_EQ(DosMove("T:\\d\\system.sys", "T:\\d\\renamed.sys"), NO_ERROR);
    EXPECT_EQ(Standard("T:\\d\\system.sys", status), ERROR_FILE_NOT_FOUND);
}

TEST_F(ListedFacts, AfterTheSearchEveryChangeIsSeen)
{
    const std::string path = "T:\\d\\plain.txt";
    ListUpTo("T:\\d\\*", 0, "plain.txt");
    FILESTATUS3 before{};
    ASSERT_EQ(Standard(path, before), NO_ERROR);
    CloseSearch();
    LetTheClockMove();
    std::ofstream(Native("d/plain.txt"), std::ios::app) << "more";
    filetest::SetXattr(Native("d/plain.txt"), "user.DOSATTRIB", std::string("0x22", 5));
    FILESTATUS3 after{};
    FILESTATUS4 eaAfter{};
    ASSERT_EQ(Standard(path, after), NO_ERROR);
    ASSERT_EQ(EaSize(path, eaAfter), NO_ERROR);
    EXPECT_EQ(after.cbFile, before.cbFile + 4);
    EXPECT_EQ(after.attrFile, ULONG{FILE_HIDDEN | FILE_ARCHIVED});
    EXPECT_EQ(eaAfter.cbList, 4u); // the stored attributes are no EA
}

TEST_F(ListedFacts, AQueryInAnotherSpellingOrOfAnotherEntryIsAnsweredAfresh)
{
    ListUpTo("T:\\d\\*", 0, "plain.txt");
    // Only root may write to a read-only file: it is opened for the write.
    chmod(Native("d/locked.txt").c_str(), 0644);
    std::ofstream(Native("d/locked.txt"), std::ios::app) << "more";
    chmod(Native("d/locked.txt").c_str(), 0444);
    std::ofstream(Native("d/plain.txt"), std::ios::app) << "more";
    FILESTATUS3 status{};
    ASSERT_EQ(Standard("T:\\d\\locked.txt", status), NO_ERROR);
    EXPECT_EQ(status.cbFile, 5u);
    ASSERT_EQ(Standard("T:\\D\\PLAIN.TXT", status), NO_ERROR);
    EXPECT_EQ(status.cbFile, 5u);
    ASSERT_EQ(Standard("T:/d/plain.txt", status), NO_ERROR);
    EXPECT_EQ(status.cbFile, 5u);
}

// A directory read again (normal files, then hidden and system ones, then
// subdirectories) must show what changed in between.
TEST_F(ListedFacts, ReadingADirectoryAgainSeesChangedAttributes)
{
    EXPECT_EQ(filetest::Names("T:\\d\\*.txt", 0),
              (std::set<std::string>{"plain.txt", "locked.txt", "tagged.txt"}));
    LetTheClockMove();
    filetest::SetXattr(Native("d/plain.txt"), "user.DOSATTRIB", std::string("0x22", 5));
    chmod(Native("d/locked.txt").c_str(), 0644);
    const std::vector<filetest::Found> hiddenOrSystem =
        filetest::FindAll("T:\\d\\*.txt", FILE_HIDDEN | FILE_SYSTEM);
    const auto plain = filetest::FindOne(hiddenOrSystem, "plain.txt");
    const auto locked = filetest::FindOne(hiddenOrSystem, "locked.txt");
    ASSERT_TRUE(plain && locked);
    EXPECT_EQ(plain->attributes, ULONG{FILE_HIDDEN | FILE_ARCHIVED});
    EXPECT_EQ(locked->attributes, ULONG{FILE_ARCHIVED});
    EXPECT_EQ(filetest::Names("T:\\d\\*.txt", 0),
              (std::set<std::string>{"locked.txt", "tagged.txt"}));
}

TEST_F(ListedFacts, ADirectoriesOnlySearchGivesTheSameEntries)
{
    Make("d/sub/");
    Make("d/.hiddendir/");
    ASSERT_EQ(symlink(Native("d/sub").c_str(), Native("d/link").c_str()), 0);
    const ULONG onlyDirectories = MUST_HAVE_DIRECTORY | FILE_DIRECTORY;
    EXPECT_EQ(filetest::Names("T:\\d\\*", onlyDirectories),
              (std::set<std::string>{".", "..", "sub"}));
    EXPECT_EQ(filetest::Names("T:\\d\\*", onlyDirectories | FILE_HIDDEN),
              (std::set<std::string>{".", "..", "sub", ".hiddendir"}));
    EXPECT_EQ(filetest::Names("T:\\d\\*.*", 0),
              (std::set<std::string>{"plain.txt", "locked.txt", "tagged.txt", "link"}));
}

} // namespace

namespace
{

TEST_F(ListedFacts, ADirectoryInAnotherSpellingListsTheSameEntries)
{
    Make("d/sub/");
    const std::set<std::string> expected = filetest::Names("T:\\d\\*", FILE_HIDDEN | FILE_SYSTEM);
    for (const char* spelling : {"T:\\D\\*", "T:/d/*", "T:\\d\\sub\\..\\*", "T:\\.\\d\\*"})
    {
        EXPECT_EQ(filetest::Names(spelling, FILE_HIDDEN | FILE_SYSTEM), expected) << spelling;
    }
    APIRET rc = NO_ERROR;
    EXPECT_TRUE(filetest::FindAll("T:\\d\\plain.txt\\*", 0, &rc).empty());
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(filetest::FindAll("T:\\nowhere\\*", 0, &rc).empty());
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
}

} // namespace

namespace
{

TEST_F(ListedFacts, ReadingADirectoryAgainSeesEntriesAddedRemovedAndRenamed)
{
    using Set = std::set<std::string>;
    EXPECT_EQ(filetest::Names("T:\\d\\*.txt", 0), (Set{"plain.txt", "locked.txt", "tagged.txt"}));
    LetTheClockMove();
    Make("d/added.txt");
    EXPECT_EQ(filetest::Names("T:\\d\\*.txt", 0),
              (Set{"plain.txt", "locked.txt", "tagged.txt", "added.txt"}));
    LetTheClockMove();
    std::filesystem::remove(Native("d/tagged.txt"));
    EXPECT_EQ(filetest::Names("T:\\d\\*.txt", 0), (Set{"plain.txt", "locked.txt", "added.txt"}));
    LetTheClockMove();
    std::filesystem::rename(Native("d/added.txt"), Native("d/renamed.txt"));
    EXPECT_EQ(filetest::Names("T:\\d\\*.txt", 0), (Set{"plain.txt", "locked.txt", "renamed.txt"}));
}

} // namespace

namespace
{

// A thread's search of the directory it has just listed answers from that
// listing for a short while: these tests shorten the while, and wait until
// their files have been unchanged for as long, as the rule asks.
class RepeatedListing : public DriveFixture
{
protected:
    static constexpr std::chrono::milliseconds kLimit{300};

    void SetUp() override
    {
        DriveFixture::SetUp();
        dosfs::SetSettleSeconds(0);
        dosfs::SetRepeatedListingLimit(kLimit);
        Make("d/plain.txt");
        Make("d/other.txt");
        Make("d/sub/");
        WaitPastTheLimit();
    }

    void TearDown() override
    {
        dosfs::SetRepeatedListingLimit(std::chrono::seconds(1));
        dosfs::SetSettleSeconds(3);
        DriveFixture::TearDown();
    }

    static void WaitPastTheLimit() { std::this_thread::sleep_for(kLimit + kLimit / 4); }

    static ULONG AttributesOf(const std::string& spec, const std::string& name)
    {
        const auto found = filetest::FindOne(filetest::FindAll(spec, FILE_DIRECTORY), name);
        EXPECT_TRUE(found) << name << " is not listed";
        return found ? found->attributes : 0;
    }
};

TEST_F(RepeatedListing, AFileChangedOutsideThePlatformIsSeenAsListedUntilTheLimit)
{
    const std::string spec = "T:\\d\\*";
    const auto listed = std::chrono::steady_clock::now();
    EXPECT_EQ(AttributesOf(spec, "plain.txt") & FILE_READONLY, 0u);
    chmod(Native("d/plain.txt").c_str(), 0444);
    const ULONG again = AttributesOf(spec, "plain.txt");
    // A machine slow enough to take the whole limit lists afresh, rightly.
    if (std::chrono::steady_clock::now() - listed < kLimit)
    {
        EXPECT_EQ(again & FILE_READONLY, 0u) << "listed again at once";
    }
    WaitPastTheLimit();
    EXPECT_EQ(AttributesOf(spec, "plain.txt") & FILE_READONLY, ULONG{FILE_READONLY});
}

TEST_F(RepeatedListing, AFileJustChangedIsReadAgain)
{
    const std::string spec = "T:\\d\\*";
    std::ofstream(Native("d/plain.txt"), std::ios::app) << "more";
    EXPECT_EQ(AttributesOf(spec, "plain.txt") & FILE_READONLY, 0u);
    chmod(Native("d/plain.txt").c_str(), 0444);
    EXPECT_EQ(AttributesOf(spec, "plain.txt") & FILE_READONLY, ULONG{FILE_READONLY});
}

TEST_F(RepeatedListing, AChangeThroughThePlatformIsSeenAtOnce)
{
    struct Case
    {
        const char* name;
        ULONG attributes;
    };
    const Case cases[] = {
        {"plain.txt", FILE_READONLY},
        {"other.txt", FILE_HIDDEN | FILE_ARCHIVED},
        {"sub", FILE_DIRECTORY | FILE_SYSTEM},
    };
    for (const Case& c : cases)
    {
        const std::string path = std::string("T:\\d\\") + c.name;
        const std::string spec = "T:\\d\\*";
        const ULONG listAll = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM;
        ASSERT_TRUE(filetest::FindOne(filetest::FindAll(spec, listAll), c.name)) << c.name;
        FILESTATUS3 status{};
        ASSERT_EQ(Standard(path, status), NO_ERROR) << c.name;
        status.attrFile = c.attributes;
        ASSERT_EQ(DosSetPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status, 0), NO_ERROR)
            << c.name;
        const auto found = filetest::FindOne(filetest::FindAll(spec, listAll), c.name);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->attributes, c.attributes) << c.name;
    }
}

TEST_F(RepeatedListing, ADirectoryPutInPlaceOfTheListedOneIsListedAfresh)
{
    Make("e/plain.txt");
    std::ofstream(Native("e/plain.txt")) << "the other one";
    Make("e/only-in-e.txt");
    Make("empty/");
    Make("full/inside.txt");
    WaitPastTheLimit();
    const std::string spec = "T:\\d\\*";
    ASSERT_EQ(filetest::Names(spec, 0), (std::set<std::string>{"plain.txt", "other.txt"}));
    ASSERT_EQ(
        renameat2(AT_FDCWD, Native("d").c_str(), AT_FDCWD, Native("e").c_str(), RENAME_EXCHANGE), 0)
        << std::strerror(errno);
    const std::vector<filetest::Found> exchanged = filetest::FindAll(spec, 0);
    EXPECT_EQ(filetest::NamesOf(exchanged), (std::set<std::string>{"plain.txt", "only-in-e.txt"}));
    const auto plain = filetest::FindOne(exchanged, "plain.txt");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->entry.cbFile, 13u);

    EXPECT_TRUE(filetest::Names("T:\\empty\\*", 0).empty());
    std::filesystem::rename(Native("full"), Native("empty"));
    EXPECT_EQ(filetest::Names("T:\\empty\\*", 0), (std::set<std::string>{"inside.txt"}));
}

TEST_F(RepeatedListing, EachSearchOfTheListedDirectoryKeepsItsOwnPattern)
{
    using Set = std::set<std::string>;
    Make("d/readme");
    Make("d/plain.doc");
    WaitPastTheLimit();
    struct Case
    {
        const char* pattern;
        Set names;
    };
    const Case cases[] = {
        {"*.txt", {"plain.txt", "other.txt"}},
        {"*.txt", {"plain.txt", "other.txt"}},
        {"plain.*", {"plain.txt", "plain.doc"}},
        {"*.", {"readme"}},
        {"*", {"plain.txt", "other.txt", "readme", "plain.doc"}},
        {"*.TXT", {"plain.txt", "other.txt"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(filetest::Names(std::string("T:\\d\\") + c.pattern, 0), c.names) << c.pattern;
    }

    // One search left open while another of the same directory runs.
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF3 entry{};
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst("T:\\d\\*.txt", &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              NO_ERROR);
    Set names{entry.achName};
    EXPECT_EQ(filetest::Names("T:\\d\\plain.*", 0), (Set{"plain.txt", "plain.doc"}));
    while (DosFindNext(handle, &entry, sizeof entry, &count) == NO_ERROR)
    {
        names.insert(entry.achName);
        count = 1;
    }
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
    EXPECT_EQ(names, (Set{"plain.txt", "other.txt"}));
}

} // namespace
