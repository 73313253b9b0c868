// DosFindFirst, DosFindNext and DosFindClose on real trees.
#include "dos/ListingCache.h"
#include "support/FileCallSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace
{

using filetest::FindAll;
using filetest::Names;
using Set = std::set<std::string>;

class DosFind : public DriveFixture
{
protected:
    void MakeMixedDirectory()
    {
        Make("d/plain.txt");
        Make("d/locked.txt");
        chmod(Native("d/locked.txt").c_str(), 0444);
        Make("d/.dotfile");
        Make("d/system.sys");
        filetest::SetXattr(Native("d/system.sys"), "user.DOSATTRIB", std::string("0x24", 5));
        Make("d/hidden.txt");
        filetest::SetXattr(Native("d/hidden.txt"), "user.DOSATTRIB", std::string("0x22", 5));
        Make("d/sub/");
        Make("d/.hiddendir/");
    }
};

TEST_F(DosFind, AnEmptyDirectoryHasNothingButItsDots)
{
    Make("empty/");
    APIRET rc = NO_ERROR;
    EXPECT_TRUE(FindAll("T:\\empty\\*", 0, &rc).empty());
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_EQ(Names("T:\\empty\\*", FILE_DIRECTORY), (Set{".", ".."}));
}

TEST_F(DosFind, HiddenSystemAndDirectoryEntriesOnlyWhenAskedFor)
{
    MakeMixedDirectory();
    struct Case
    {
        ULONG attribute;
        Set names;
    };
    const Case cases[] = {
        {0, {"plain.txt", "locked.txt"}},
        {FILE_READONLY | FILE_ARCHIVED, {"plain.txt", "locked.txt"}},
        {FILE_HIDDEN, {"plain.txt", "locked.txt", ".dotfile", "hidden.txt"}},
        {FILE_SYSTEM, {"plain.txt", "locked.txt", "system.sys"}},
        {FILE_HIDDEN | FILE_SYSTEM,
         {"plain.txt", "locked.txt", ".dotfile", "hidden.txt", "system.sys"}},
        {FILE_DIRECTORY, {".", "..", "plain.txt", "locked.txt", "sub"}},
        {FILE_DIRECTORY | FILE_HIDDEN,
         {".", "..", "plain.txt", "locked.txt", "sub", ".dotfile", "hidden.txt", ".hiddendir"}},
        {FILE_DIRECTORY | MUST_HAVE_DIRECTORY, {".", "..", "sub"}},
        {MUST_HAVE_READONLY, {"locked.txt"}},
        {FILE_HIDDEN | MUST_HAVE_HIDDEN, {".dotfile", "hidden.txt"}},
        {MUST_HAVE_SYSTEM, {"system.sys"}},
        {MUST_HAVE_ARCHIVED, {"plain.txt", "locked.txt"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Names("T:\\d\\*", c.attribute), c.names)
            << "attribute 0x" << std::hex << c.attribute;
    }
}

TEST_F(DosFind, EntriesCarryTheirAttributes)
{
    MakeMixedDirectory();
    const auto found = FindAll("T:\\d\\*.*", FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM);
    const auto attributesOf = [&](const std::string& name)
    {
        const auto entry = filetest::FindOne(found, name);
        EXPECT_TRUE(entry.has_value()) << name;
        return entry ? entry->attributes : 0xFFFFu;
    };
    EXPECT_EQ(attributesOf("plain.txt"), FILE_ARCHIVED);
    EXPECT_EQ(attributesOf("locked.txt"), FILE_ARCHIVED | FILE_READONLY) << "root too";
    EXPECT_EQ(attributesOf(".dotfile"), FILE_ARCHIVED | FILE_HIDDEN);
    EXPECT_EQ(attributesOf("system.sys"), FILE_ARCHIVED | FILE_SYSTEM);
    EXPECT_EQ(attributesOf("hidden.txt"), FILE_ARCHIVED | FILE_HIDDEN);
    EXPECT_EQ(attributesOf("sub"), FILE_DIRECTORY);
    EXPECT_EQ(attributesOf(".hiddendir"), FILE_DIRECTORY | FILE_HIDDEN);
    EXPECT_EQ(attributesOf("."), FILE_DIRECTORY);
    EXPECT_EQ(attributesOf(".."), FILE_DIRECTORY);
}

TEST_F(DosFind, TheDotsComeFirstButNotInADrivesRoot)
{
    Make("sub/a");
    const auto inSub = FindAll("T:\\sub\\*", FILE_DIRECTORY);
    ASSERT_EQ(inSub.size(), 3u);
    EXPECT_EQ(inSub[0].name, ".");
    EXPECT_EQ(inSub[1].name, "..");
    EXPECT_EQ(Names("T:\\*", FILE_DIRECTORY), (Set{"sub"}));
}

TEST_F(DosFind, PatternsSelectNamesIgnoringCase)
{
    for (const char* name : {"README", "readme.txt", "Report.TXT", "a.b.c", "\xC3\xBCmlaut.txt"})
    {
        Make(std::string("p/") + name);
    }
    struct Case
    {
        const char* pattern;
        Set names;
    };
    const Case cases[] = {
        {"*", {"README", "readme.txt", "Report.TXT", "a.b.c", "\xC3\xBCmlaut.txt"}},
        {"*.*", {"README", "readme.txt", "Report.TXT", "a.b.c", "\xC3\xBCmlaut.txt"}},
        {"*.txt", {"readme.txt", "Report.TXT", "\xC3\xBCmlaut.txt"}},
        {"REPORT.TXT", {"Report.TXT"}},
        {"?MLAUT.TXT", {"\xC3\xBCmlaut.txt"}},
        {"\xC3\x9C*", {"\xC3\xBCmlaut.txt"}},
        {"*.", {"README"}},
        {"readme.*", {"README", "readme.txt"}},
        {"*.c", {"a.b.c"}},
        {"nothing*", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Names(std::string("T:\\p\\") + c.pattern, 0), c.names) << c.pattern;
    }
    EXPECT_EQ(Names("t:/P/*.TXT", 0), (Set{"readme.txt", "Report.TXT", "\xC3\xBCmlaut.txt"}))
        << "the directory resolves like any path";
}

TEST_F(DosFind, ARelativeSpecificationStartsAtTheCurrentDirectory)
{
    Make("cwd/one.txt");
    Make("cwd/two.dat");
    ChangeDirectory("cwd");
    EXPECT_EQ(Names("*.txt", 0), (Set{"one.txt"}));
    EXPECT_EQ(Names("T:*.dat", 0), (Set{"two.dat"}));
}

TEST_F(DosFind, FillsAsManyEntriesAsAskedForAndFit)
{
    for (int i = 0; i < 5; ++i)
    {
        Make("many/file" + std::to_string(i));
    }
    std::vector<unsigned char> buffer(64 * 1024);
    HDIR handle = HDIR_CREATE;
    ULONG count = 3;
    ASSERT_EQ(DosFindFirst("T:\\many\\*", &handle, 0, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &count, FIL_STANDARD),
              NO_ERROR);
    EXPECT_EQ(count, 3u);
    Set names;
    std::size_t offset = 0;
    for (ULONG i = 0; i < count; ++i)
    {
        FILEFINDBUF3 entry{};
        std::memcpy(&entry, buffer.data() + offset, offsetof(FILEFINDBUF3, achName));
        const char* name =
            reinterpret_cast<const char*>(buffer.data() + offset + offsetof(FILEFINDBUF3, achName));
        EXPECT_EQ(entry.cchName, std::strlen(name));
        names.insert(name);
        EXPECT_EQ(entry.oNextEntryOffset % 4, 0u);
        EXPECT_EQ(entry.oNextEntryOffset == 0, i + 1 == count);
        offset += entry.oNextEntryOffset;
    }
    count = 100;
    ASSERT_EQ(DosFindNext(handle, buffer.data(), static_cast<ULONG>(buffer.size()), &count),
              NO_ERROR);
    EXPECT_EQ(count, 2u);
    count = 1;
    EXPECT_EQ(DosFindNext(handle, buffer.data(), static_cast<ULONG>(buffer.size()), &count),
              ERROR_NO_MORE_FILES);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
}

TEST_F(DosFind, AnEntryThatDoesNotFitIsKeptForTheNextCall)
{
    Make("fit/a-rather-long-name-of-a-file.txt");
    Make("fit/b");
    const ULONG tooSmall = offsetof(FILEFINDBUF3, achName) + 3;
    std::vector<unsigned char> buffer(sizeof(FILEFINDBUF3));

    HDIR handle = HDIR_CREATE;
    ULONG count = 1;
    EXPECT_EQ(
        DosFindFirst("T:\\fit\\a-*", &handle, 0, buffer.data(), tooSmall, &count, FIL_STANDARD),
        ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(handle, HDIR_CREATE);
    EXPECT_EQ(count, 0u);

    count = 1;
    ASSERT_EQ(DosFindFirst("T:\\fit\\*", &handle, 0, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &count, FIL_STANDARD),
              NO_ERROR);
    Set names{reinterpret_cast<FILEFINDBUF3*>(buffer.data())->achName};
    count = 1;
    ASSERT_EQ(DosFindNext(handle, buffer.data(), offsetof(FILEFINDBUF3, achName), &count),
              ERROR_BUFFER_OVERFLOW);
    count = 1;
    ASSERT_EQ(DosFindNext(handle, buffer.data(), static_cast<ULONG>(buffer.size()), &count),
              NO_ERROR);
    names.insert(reinterpret_cast<FILEFINDBUF3*>(buffer.data())->achName);
    EXPECT_EQ(names, (Set{"a-rather-long-name-of-a-file.txt", "b"}));
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
}

TEST_F(DosFind, HandlesAreChecked)
{
    Make("h/a");
    Make("h/b");
    FILEFINDBUF3 entry{};
    ULONG count = 1;
    HDIR handle = HDIR_CREATE;
    ASSERT_EQ(DosFindFirst("T:\\h\\*", &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              NO_ERROR);
    EXPECT_NE(handle, HDIR_CREATE);
    EXPECT_NE(handle, HDIR_SYSTEM);
    ASSERT_EQ(DosFindClose(handle), NO_ERROR);
    count = 1;
    EXPECT_EQ(DosFindNext(handle, &entry, sizeof entry, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(handle), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(0x7654321), ERROR_INVALID_HANDLE);

    HDIR madeUp = 0x7654321;
    count = 1;
    EXPECT_EQ(DosFindFirst("T:\\h\\*", &madeUp, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              ERROR_INVALID_HANDLE);
}

TEST_F(DosFind, TheSystemHandleIsReusedByEachSearch)
{
    Make("s1/only-in-one");
    Make("s2/only-in-two");
    FILEFINDBUF3 entry{};
    ULONG count = 1;
    HDIR handle = HDIR_SYSTEM;
    ASSERT_EQ(DosFindFirst("T:\\s1\\*", &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              NO_ERROR);
    EXPECT_EQ(handle, HDIR_SYSTEM);
    EXPECT_STREQ(entry.achName, "only-in-one");
    count = 1;
    ASSERT_EQ(DosFindFirst("T:\\s2\\*", &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              NO_ERROR);
    EXPECT_STREQ(entry.achName, "only-in-two");
    count = 1;
    EXPECT_EQ(DosFindNext(HDIR_SYSTEM, &entry, sizeof entry, &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(HDIR_SYSTEM), NO_ERROR);
}

TEST_F(DosFind, BadArgumentsGetTheirErrors)
{
    Make("x/a");
    FILEFINDBUF3 entry{};
    ULONG count = 1;
    HDIR handle = HDIR_CREATE;
    EXPECT_EQ(
        DosFindFirst("T:\\missing\\*", &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
        ERROR_PATH_NOT_FOUND);
    count = 1;
    EXPECT_EQ(DosFindFirst("T:\\x\\a\\*", &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              ERROR_PATH_NOT_FOUND)
        << "a file is no directory";
    count = 1;
    EXPECT_EQ(DosFindFirst("Q:\\*", &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              ERROR_INVALID_DRIVE);
    count = 1;
    EXPECT_EQ(DosFindFirst(nullptr, &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              ERROR_INVALID_PARAMETER);
    count = 1;
    EXPECT_EQ(DosFindFirst("T:\\x\\*", &handle, 0, nullptr, sizeof entry, &count, FIL_STANDARD),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFindFirst("T:\\x\\*", &handle, 0, &entry, sizeof entry, nullptr, FIL_STANDARD),
              ERROR_INVALID_PARAMETER);
    count = 0;
    EXPECT_EQ(DosFindFirst("T:\\x\\*", &handle, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              ERROR_INVALID_PARAMETER);
    count = 1;
    EXPECT_EQ(DosFindFirst("T:\\x\\*", &handle, 0, &entry, sizeof entry, &count, 7),
              ERROR_INVALID_LEVEL);
    EXPECT_EQ(handle, HDIR_CREATE);
}

TEST_F(DosFind, SymbolicLinksAreEntriesOfTheirOwnAndNeverEntered)
{
    Make("l/target/inside");
    Make("l/file");
    namespace fs = std::filesystem;
    fs::create_directory_symlink(Native("l/target"), Native("l/to-dir"));
    fs::create_directory_symlink(".", Native("l/to-self"));
    fs::create_directory_symlink("..", Native("l/to-parent"));
    fs::create_symlink("nowhere", Native("l/dangling"));
    chmod(Native("l/file").c_str(), 0444);
    fs::create_symlink("file", Native("l/to-readonly"));

    const auto found = FindAll("T:\\l\\*", FILE_DIRECTORY);
    for (const char* link : {"to-dir", "to-self", "to-parent", "dangling", "to-readonly"})
    {
        const auto entry = filetest::FindOne(found, link);
        ASSERT_TRUE(entry.has_value()) << link;
        EXPECT_EQ(entry->attributes, FILE_ARCHIVED) << link << ": described itself";
    }
    EXPECT_EQ(Names("T:\\l\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY), (Set{".", "..", "target"}));

    FILESTATUS3 status{};
    EXPECT_EQ(DosQueryPathInfo("T:\\l\\dangling", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.attrFile, FILE_ARCHIVED);
}

TEST_F(DosFind, NamesWithCharactersDosCannotHoldComeInTheirDosForm)
{
    const std::string awkward = "\\:*?\"<>|";
    for (const char c : awkward)
    {
        Make(std::string("w/a") + c + "b");
    }
    Set expected;
    for (const char c : awkward)
    {
        expected.insert("a" + filetest::Private(c) + "b");
    }
    EXPECT_EQ(Names("T:\\w\\*", 0), expected);
    EXPECT_EQ(Names("T:\\w\\a?b", 0), expected) << "one character each";
    EXPECT_EQ(Names("T:\\w\\a" + filetest::Private(':') + "b", 0),
              (Set{"a" + filetest::Private(':') + "b"}));
}

TEST_F(DosFind, MountPointsOfOtherFileSystemsAreNotListed)
{
    Make("m/plain/");
    Make("m/bound/");
    Make("m/elsewhere/marker");
    filetest::ScopedMount bind(Native("m/elsewhere"), Native("m/bound"), nullptr, MS_BIND);
    if (!bind.Mounted())
    {
        GTEST_SKIP() << "cannot bind-mount here: " << bind.Error();
    }
    EXPECT_EQ(Names("T:\\m\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY),
              (Set{".", "..", "plain", "elsewhere"}))
        << "a bind mount of the same file system has its own mount id";
    EXPECT_EQ(Names("T:\\m\\bound\\*", 0), (Set{"marker"})) << "still reachable by its path";

    Make("m/tmp/");
    filetest::ScopedMount tmpfs("none", Native("m/tmp"), "tmpfs", 0);
    ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
    EXPECT_EQ(Names("T:\\m\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY),
              (Set{".", "..", "plain", "elsewhere"}));
}

// Opening a FIFO for reading waits for a writer. If a search ever did, the
// watchdog opens the writing end, which both frees the search and tells.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { Watch(); })
    {
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool SteppedIn() const { return stepped_in_; }

private:
    void Watch()
    {
        std::unique_lock lock(mutex_);
        while (!done_)
        {
            if (!wake_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; }))
            {
                const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    stepped_in_ = true; // someone has it open for reading
                    close(fd);
                }
            }
        }
    }

    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> stepped_in_{false};
    std::thread thread_;
};

TEST_F(DosFind, FifosAndSocketsAreSystemFilesAndNeverOpened)
{
    Make("special/plain");
    const std::string fifo = Native("special/fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = Native("special/socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    FifoWatchdog watchdog(fifo);
    EXPECT_EQ(Names("T:\\special\\*", 0), (Set{"plain"}));
    const auto found = FindAll("T:\\special\\*", FILE_SYSTEM | MUST_HAVE_SYSTEM);
    EXPECT_EQ(filetest::NamesOf(found), (Set{"fifo", "socket"}));
    for (const auto& entry : found)
    {
        EXPECT_EQ(entry.attributes, FILE_SYSTEM) << entry.name;
    }
    FILESTATUS4 status{};
    EXPECT_EQ(DosQueryPathInfo("T:\\special\\fifo", FIL_QUERYEASIZE, &status, sizeof status),
              NO_ERROR);
    EXPECT_EQ(status.attrFile, FILE_SYSTEM);
    EXPECT_FALSE(watchdog.SteppedIn()) << "the FIFO was opened";
    close(listening);
}

TEST_F(DosFind, EveryEntryOfALargeDirectoryComesOnce)
{
    constexpr int kFiles = 5000;
    Make("large/");
    for (int i = 0; i < kFiles; ++i)
    {
        const int fd = open(Native("large/f" + std::to_string(i)).c_str(),
                            O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    const auto found = FindAll("T:\\large\\*", 0);
    EXPECT_EQ(found.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(filetest::NamesOf(found).size(), static_cast<std::size_t>(kFiles));
}

} // namespace

namespace
{

std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        ++count;
    }
    return count;
}

// A thread keeps the descriptor of the directory it listed last, and no other.
TEST_F(DosFind, SearchesOfManyDirectoriesKeepNoDescriptors)
{
    constexpr int kDirectories = 40;
    for (int i = 0; i < kDirectories; ++i)
    {
        Make("many/d" + std::to_string(i) + "/file.txt");
    }
    dosfs::SetSettleSeconds(0);
    const std::size_t before = OpenDescriptors();
    for (int i = 0; i < kDirectories; ++i)
    {
        const std::string spec = "T:\\many\\d" + std::to_string(i) + "\\*";
        for (const ULONG attribute : {ULONG{0}, ULONG{FILE_HIDDEN | FILE_SYSTEM},
                                      ULONG{MUST_HAVE_DIRECTORY | FILE_DIRECTORY}})
        {
            FindAll(spec, attribute);
        }
        FindAll("T:\\many\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY);
    }
    const std::size_t after = OpenDescriptors();
    dosfs::SetSettleSeconds(3);
    EXPECT_LE(after, before + 1);
}

} // namespace
