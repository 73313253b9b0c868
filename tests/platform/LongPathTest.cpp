// The file calls on a tree a thousand levels deep, whose paths run to some
// nine thousand bytes: more than twice what one path of PATH_MAX reaches.
#include "dos/Namespace.h"
#include "platform/crt.h"
#include "support/DeepTree.h"
#include "support/FileCallSupport.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <thread>

namespace
{

using deeptree::DeepTree;
using deeptree::LevelName;
using deeptree::UpperCase;
using filetest::FindAll;
using filetest::FindOne;
using filetest::Names;
using Set = std::set<std::string>;

constexpr int kLevels = 1000;

// One EA in an FEA2LIST.
std::vector<unsigned char> OneEa(const std::string& name, const std::string& value)
{
    constexpr std::size_t kEntry = offsetof(FEA2LIST, list);
    std::vector<unsigned char> list(kEntry + offsetof(FEA2, szName), 0);
    list[kEntry + offsetof(FEA2, cbName)] = static_cast<unsigned char>(name.size());
    const auto cbValue = static_cast<USHORT>(value.size());
    std::memcpy(&list[kEntry + offsetof(FEA2, cbValue)], &cbValue, sizeof cbValue);
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
    list.insert(list.end(), value.begin(), value.end());
    const auto cbList = static_cast<ULONG>(list.size());
    std::memcpy(list.data(), &cbList, sizeof cbList);
    return list;
}

std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        ++count;
    }
    return count;
}

// One tree for the whole suite, mapped as T: for every test. A test works in
// a scratch directory of its own below the bottom, or puts back what it
// changed elsewhere.
class LongPaths : public DriveFixture
{
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "tandrel-deep-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top_ = std::filesystem::canonical(pattern);
        tree_ = std::make_unique<DeepTree>(top_, "T:", kLevels);
        ASSERT_TRUE(tree_->Made());
        firstLong_ = 1;
        while (tree_->Native(firstLong_).size() < PATH_MAX)
        {
            ++firstLong_;
        }
        ASSERT_LT(firstLong_, kLevels / 2);
        for (const int depth : FileDepths())
        {
            tree_->Write(depth, "File.txt", std::string(static_cast<std::size_t>(depth), 'x'));
        }
        tree_->Write(kLevels, "other.txt", "");
        for (const int level : {kShortcutLevel, firstLong_ - 2})
        {
            const deeptree::Fd linked = tree_->Open(level);
            ASSERT_EQ(symlinkat(LevelName(level + 1).c_str(), linked.Get(), "Shortcut"), 0);
        }
    }

    static void TearDownTestSuite()
    {
        tree_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(top_, ignored);
    }

    void SetUp() override
    {
        DriveFixture::SetUp();
        ASSERT_TRUE(tree_ && tree_->Made());
        WriteDriveFile("T: " + top_ + "\n");
        const deeptree::Fd bottom = tree_->Open(kLevels);
        ASSERT_EQ(mkdirat(bottom.Get(), "scratch", 0755), 0);
    }

    void TearDown() override
    {
        if (tree_)
        {
            const deeptree::Fd bottom = tree_->Open(kLevels);
            EXPECT_TRUE(deeptree::RemoveTreeAt(bottom.Get(), "scratch"));
        }
        DriveFixture::TearDown();
    }

    // Around the first directory whose path does not fit PATH_MAX, and far below it.
    static std::vector<int> FileDepths() { return {1, firstLong_ - 1, firstLong_, 700, kLevels}; }

    static std::string Bottom(const std::string& name) { return tree_->Dos(kLevels) + "\\" + name; }
    static std::string Scratch(const std::string& name) { return Bottom("scratch\\" + name); }

    // The scratch directory is one level below the bottom.
    static void WriteScratch(const std::string& name, const std::string& content)
    {
        tree_->Write(kLevels, "scratch/" + name, content);
    }
    static mode_t ScratchMode(const std::string& name)
    {
        return tree_->Stat(kLevels, "scratch/" + name).st_mode;
    }

    // The path to the bottom through the link "Shortcut" at a level, which
    // stands for the level below it.
    static std::string ThroughShortcut(int level, const std::string& spelling)
    {
        std::string path = tree_->Dos(level) + "\\" + spelling;
        for (int below = level + 2; below <= kLevels; ++below)
        {
            path += "\\" + LevelName(below);
        }
        return path;
    }

    static constexpr int kShortcutLevel = 600;
    static inline std::string top_;
    static inline std::unique_ptr<DeepTree> tree_;
    static inline int firstLong_ = 0;
};

FILESTATUS3 Standard(const std::string& dosPath, APIRET expected = NO_ERROR)
{
    FILESTATUS3 status{};
    EXPECT_EQ(DosQueryPathInfo(dosPath.c_str(), FIL_STANDARD, &status, sizeof status), expected);
    return status;
}

APIRET SetAttributes(const std::string& dosPath, ULONG attributes)
{
    FILESTATUS3 status = Standard(dosPath);
    status.attrFile = attributes;
    return DosSetPathInfo(dosPath.c_str(), FIL_STANDARD, &status, sizeof status, 0);
}

std::string FullName(const std::string& dosPath)
{
    std::vector<char> buffer(CCHMAXPATH);
    const APIRET rc = DosQueryPathInfo(dosPath.c_str(), FIL_QUERYFULLNAME, buffer.data(),
                                       static_cast<ULONG>(buffer.size()));
    return rc == NO_ERROR ? std::string(buffer.data()) : "error " + std::to_string(rc);
}

std::optional<std::string> XattrOf(const deeptree::Fd& file, const char* name)
{
    char value[256];
    const ssize_t length = fgetxattr(file.Get(), name, value, sizeof value);
    return length < 0 ? std::nullopt
                      : std::optional<std::string>(std::string(value, static_cast<size_t>(length)));
}

TEST_F(LongPaths, TheDeepestDirectoryIsListed)
{
    const std::vector<filetest::Found> found = FindAll(tree_->Dos(kLevels) + "\\*", FILE_DIRECTORY);
    EXPECT_EQ(filetest::NamesOf(found), (Set{".", "..", "File.txt", "other.txt", "scratch"}));
    const std::optional<filetest::Found> file = FindOne(found, "File.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->entry.cbFile, static_cast<ULONG>(kLevels));
    EXPECT_EQ(file->attributes, FILE_ARCHIVED);
    EXPECT_EQ(FindOne(found, ".")->attributes, FILE_DIRECTORY);
    EXPECT_EQ(FindOne(found, "..")->attributes, FILE_DIRECTORY);

    EXPECT_EQ(Names(UpperCase(tree_->Dos(kLevels)) + "\\*.TXT", 0), (Set{"File.txt", "other.txt"}));
    EXPECT_EQ(Names(tree_->Dos(kLevels - 1) + "\\*", FILE_DIRECTORY),
              (Set{".", "..", LevelName(kLevels)}));

    ASSERT_EQ(SetAttributes(Bottom("scratch"), FILE_DIRECTORY | FILE_SYSTEM), NO_ERROR);
    const std::vector<filetest::Found> dots = FindAll(Scratch("*"), FILE_DIRECTORY | FILE_SYSTEM);
    ASSERT_EQ(filetest::NamesOf(dots), (Set{".", ".."}));
    EXPECT_EQ(FindOne(dots, ".")->attributes, FILE_DIRECTORY | FILE_SYSTEM);
    EXPECT_EQ(FindOne(dots, "..")->attributes, FILE_DIRECTORY);
}

TEST_F(LongPaths, FilesAtEveryDepthAreDescribed)
{
    for (const int depth : FileDepths())
    {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const std::string file = tree_->Dos(depth) + "\\File.txt";
        const auto size = static_cast<ULONG>(depth);

        const FILESTATUS3 standard = Standard(file);
        EXPECT_EQ(standard.cbFile, size);
        EXPECT_EQ(standard.attrFile, FILE_ARCHIVED);

        FILESTATUS4 withEas{};
        EXPECT_EQ(DosQueryPathInfo(file.c_str(), FIL_QUERYEASIZE, &withEas, sizeof withEas),
                  NO_ERROR);
        EXPECT_EQ(withEas.cbList, 4u);
        EXPECT_EQ(withEas.cbFile, size);

        crt::Stat st{};
        EXPECT_EQ(crt::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, depth);
        EXPECT_EQ(st.st_mode & crt::S_IFREG_, crt::S_IFREG_);
        EXPECT_EQ(crt::access(file.c_str(), 6), 0);

        EXPECT_EQ(FullName(UpperCase(file)), file) << "names come in their own case";
    }
}

TEST_F(LongPaths, AFullNameLongerThanTheBufferOverflows)
{
    const std::string file = Bottom("File.txt");
    std::vector<char> buffer(file.size());
    EXPECT_EQ(DosQueryPathInfo(file.c_str(), FIL_QUERYFULLNAME, buffer.data(),
                               static_cast<ULONG>(buffer.size())),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(FullName(Bottom("not-yet.txt")), Bottom("not-yet.txt"))
        << "the last name need not exist";
}

TEST_F(LongPaths, AnUpperCasedPathResolvesToTheNativeNames)
{
    const std::string bottom = tree_->Native(kLevels);
    dosfs::NativeRef ref;
    ASSERT_EQ(dosfs::ToNativeRef(UpperCase(Bottom("File.txt")), dosfs::Resolve::Existing, ref),
              NO_ERROR);
    EXPECT_EQ(ref.Full(), bottom + "/File.txt");
    EXPECT_NE(ref.Dir(), AT_FDCWD);
    EXPECT_STREQ(ref.Name(), "File.txt");

    ASSERT_EQ(dosfs::ToNativeRef(tree_->Dos(1) + "\\FILE.TXT", dosfs::Resolve::Existing, ref),
              NO_ERROR);
    EXPECT_EQ(ref.Dir(), AT_FDCWD) << "a path that fits opens nothing";
    EXPECT_EQ(ref.Name(), ref.Full());

    std::string native;
    EXPECT_EQ(dosfs::ToNative(UpperCase(Bottom("new.txt")), dosfs::Resolve::ParentExists, native),
              NO_ERROR);
    EXPECT_EQ(native, bottom + "/NEW.TXT");
    EXPECT_EQ(dosfs::ToNative(Bottom("missing.txt"), dosfs::Resolve::Existing, native),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(dosfs::ToNative(Bottom("missing\\File.txt"), dosfs::Resolve::Existing, native),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(dosfs::ToNative(Bottom("File.txt\\x"), dosfs::Resolve::Existing, native),
              ERROR_PATH_NOT_FOUND);
}

TEST_F(LongPaths, AFileAtTheBottomIsChangedRenamedAndDeleted)
{
    WriteScratch("File.txt", "abc");
    const std::string file = Scratch("File.txt");
    std::vector<unsigned char> list = OneEa("Note", "deep");
    EAOP2 operation{};
    operation.fpFEA2List = reinterpret_cast<FEA2LIST*>(list.data());
    ASSERT_EQ(DosSetPathInfo(file.c_str(), FIL_QUERYEASIZE, &operation, sizeof operation, 0),
              NO_ERROR);
    FILESTATUS4 withEas{};
    ASSERT_EQ(DosQueryPathInfo(file.c_str(), FIL_QUERYEASIZE, &withEas, sizeof withEas), NO_ERROR);
    EXPECT_EQ(withEas.cbList, 4u + 20u) << "8 bytes, \"Note\", its zero and \"deep\", rounded up";

    FILESTATUS3 status = Standard(file);
    status.attrFile = FILE_READONLY | FILE_SYSTEM | FILE_ARCHIVED;
    status.fdateLastWrite = {3, 4, 2020 - 1980};
    status.ftimeLastWrite = {15, 20, 10};
    ASSERT_EQ(DosSetPathInfo(file.c_str(), FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
    const struct stat changed = tree_->Stat(kLevels, "scratch/File.txt");
    EXPECT_EQ(changed.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(changed.st_mtime, filetest::LocalTime(2020, 4, 3, 10, 20, 30));
    EXPECT_EQ(Standard(file).attrFile, FILE_READONLY | FILE_SYSTEM | FILE_ARCHIVED);
    {
        const deeptree::Fd directory = tree_->Open(kLevels);
        const deeptree::Fd opened(
            openat(directory.Get(), "scratch/File.txt", O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(XattrOf(opened, "user.Note"), "deep");
        EXPECT_TRUE(XattrOf(opened, "user.DOSATTRIB")) << "system is stored";
    }
    const std::optional<filetest::Found> listed =
        FindOne(FindAll(Scratch("*"), FILE_SYSTEM), "File.txt");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->attributes, FILE_READONLY | FILE_SYSTEM | FILE_ARCHIVED);
    EXPECT_EQ(DosDelete(file.c_str()), ERROR_ACCESS_DENIED) << "read-only";

    ASSERT_EQ(SetAttributes(file, FILE_ARCHIVED), NO_ERROR);
    ASSERT_EQ(DosMove(file.c_str(), Scratch("Renamed.txt").c_str()), NO_ERROR);
    EXPECT_EQ(ScratchMode("File.txt"), 0u);
    EXPECT_TRUE(S_ISREG(ScratchMode("Renamed.txt")));
    ASSERT_EQ(crt::rename(Scratch("renamed.txt").c_str(), Scratch("RENAMED.TXT").c_str()), 0)
        << "a change of case renames";
    EXPECT_TRUE(S_ISREG(ScratchMode("RENAMED.TXT")));
    WriteScratch("taken.txt", "");
    EXPECT_EQ(DosMove(Scratch("RENAMED.TXT").c_str(), Scratch("TAKEN.TXT").c_str()),
              ERROR_ACCESS_DENIED)
        << "nothing is replaced";

    EXPECT_EQ(DosDelete(Scratch("renamed.txt").c_str()), NO_ERROR);
    EXPECT_EQ(ScratchMode("RENAMED.TXT"), 0u);
    EXPECT_EQ(DosDelete(Scratch("renamed.txt").c_str()), ERROR_FILE_NOT_FOUND);
}

// The directory fits PATH_MAX, the path of the entry in it does not.
TEST_F(LongPaths, ANameThatCrossesTheLimitInADirectoryThatFits)
{
    const int depth = firstLong_ - 1;
    const std::string name = std::string(200, 'n') + ".txt";
    ASSERT_GE(tree_->Native(depth).size() + 1 + name.size(), static_cast<std::size_t>(PATH_MAX));
    tree_->Write(depth, name, "abc");
    const std::string file = tree_->Dos(depth) + "\\" + name;

    EXPECT_EQ(Standard(UpperCase(file)).cbFile, 3u);
    EXPECT_EQ(SetAttributes(file, FILE_SYSTEM | FILE_ARCHIVED), NO_ERROR);
    const std::optional<filetest::Found> listed =
        FindOne(FindAll(tree_->Dos(depth) + "\\*", FILE_SYSTEM), name);
    EXPECT_TRUE(listed);
    EXPECT_EQ(listed.value_or(filetest::Found{}).attributes, FILE_SYSTEM | FILE_ARCHIVED);
    EXPECT_EQ(listed.value_or(filetest::Found{}).entry.cbFile, 3u);
    EXPECT_EQ(DosDelete(file.c_str()), NO_ERROR);
    EXPECT_EQ(tree_->Stat(depth, name).st_mode, 0u);
}

TEST_F(LongPaths, LinksInsideADeepPathAreFollowedAndALastOneIsNot)
{
    // The second link ends the first piece of the path that fits PATH_MAX.
    const int boundary = firstLong_ - 2;
    ASSERT_LT((tree_->Native(boundary) + "/Shortcut").size(), static_cast<std::size_t>(PATH_MAX));
    for (const std::string& through :
         {ThroughShortcut(kShortcutLevel, "SHORTCUT"), ThroughShortcut(boundary, "Shortcut")})
    {
        EXPECT_EQ(Standard(through + "\\File.txt").cbFile, static_cast<ULONG>(kLevels));
        EXPECT_EQ(Names(through + "\\*", 0), (Set{"File.txt", "other.txt"}));
    }

    WriteScratch("File.txt", "");
    {
        const deeptree::Fd scratch = tree_->Open(kLevels);
        ASSERT_EQ(symlinkat("File.txt", scratch.Get(), "scratch/link.txt"), 0);
    }
    EXPECT_EQ(Standard(Scratch("link.txt")).cbFile, std::strlen("File.txt")) << "the link itself";
    EXPECT_EQ(DosDelete(Scratch("LINK.TXT").c_str()), NO_ERROR);
    EXPECT_EQ(ScratchMode("link.txt"), 0u);
    EXPECT_TRUE(S_ISREG(ScratchMode("File.txt")));
}

// Entries described after the search began are reached through the
// directory it holds open, not through its path.
TEST_F(LongPaths, ASearchKeepsItsDirectoryWhenOneAboveIsRenamed)
{
    std::map<std::string, ULONG> expected;
    for (const char* name : {"s1.txt", "s2.txt", "s3.txt"})
    {
        WriteScratch(name, "");
        ASSERT_EQ(SetAttributes(Scratch(name), FILE_SYSTEM | FILE_ARCHIVED), NO_ERROR);
        expected[name] = FILE_SYSTEM | FILE_ARCHIVED;
    }
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF3 entry{};
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst(Scratch("*.txt").c_str(), &handle, FILE_SYSTEM, &entry, sizeof entry,
                           &count, FIL_STANDARD),
              NO_ERROR);
    std::map<std::string, ULONG> found{{entry.achName, entry.attrFile}};
    {
        const deeptree::Fd above = tree_->Open(kShortcutLevel - 1);
        ASSERT_EQ(renameat(above.Get(), LevelName(kShortcutLevel).c_str(), above.Get(), "moved"),
                  0);
        for (count = 1; DosFindNext(handle, &entry, sizeof entry, &count) == NO_ERROR; count = 1)
        {
            found[entry.achName] = entry.attrFile;
        }
        ASSERT_EQ(renameat(above.Get(), "moved", above.Get(), LevelName(kShortcutLevel).c_str()),
                  0);
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
}

TEST_F(LongPaths, NoDescriptorIsLeftOpen)
{
    WriteScratch("File.txt", "");
    const std::string file = Scratch("File.txt");
    const std::size_t before = OpenDescriptors();
    FindAll(Scratch("*"), FILE_DIRECTORY);
    FindAll(UpperCase(Scratch("*")), FILE_DIRECTORY);
    Standard(UpperCase(file));
    Standard(Scratch("missing"), ERROR_FILE_NOT_FOUND);
    Standard(Scratch("missing\\x"), ERROR_PATH_NOT_FOUND);
    FILESTATUS4 withEas{};
    DosQueryPathInfo(file.c_str(), FIL_QUERYEASIZE, &withEas, sizeof withEas);
    FullName(file);
    crt::Stat st{};
    crt::stat(file.c_str(), &st);
    crt::access(file.c_str(), 0);
    SetAttributes(file, FILE_READONLY | FILE_HIDDEN);
    SetAttributes(file, FILE_ARCHIVED);
    DosMove(file.c_str(), Scratch("moved").c_str());
    DosMove(Scratch("moved").c_str(), file.c_str());
    DosDelete(Scratch("missing").c_str());
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(S_ISREG(ScratchMode("File.txt")));
}

// As the search asks: the start path as the user typed it, the rest as listed.
TEST_F(LongPaths, ThreadsQueryTheDeepTreeAtTheSameTime)
{
    const std::string exact = Bottom("File.txt");
    const std::string typed = UpperCase(tree_->Dos(1)) + exact.substr(tree_->Dos(1).size());
    std::atomic<int> failures{0};
    const auto query = [&]
    {
        for (int round = 0; round < 20; ++round)
        {
            FILESTATUS3 status{};
            if (DosQueryPathInfo(typed.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
                status.cbFile != static_cast<ULONG>(kLevels) ||
                Names(tree_->Dos(kLevels) + "\\*", 0) != Set{"File.txt", "other.txt"})
            {
                ++failures;
            }
        }
    };
    std::thread a(query);
    std::thread b(query);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}

// A walk that keeps a search open on every level it has gone through holds
// one descriptor a level, more than the usual soft limit of 1024 allows a
// program with a few files of its own open.
TEST_F(LongPaths, ASearchOnEveryLevelAtOnceRaisesTheDescriptorLimit)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const rlim_t low = OpenDescriptors() + 64;
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < low + kLevels + 64)
    {
        GTEST_SKIP() << "the hard limit of descriptors is too low: " << saved.rlim_max;
    }
    struct Restore
    {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    rlimit lowered = saved;
    lowered.rlim_cur = low;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    std::vector<HDIR> handles;
    for (int depth = 1; depth <= kLevels; ++depth)
    {
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF3 entry{};
        ULONG count = 1;
        const APIRET rc = DosFindFirst((tree_->Dos(depth) + "\\*").c_str(), &handle, FILE_DIRECTORY,
                                       &entry, sizeof entry, &count, FIL_STANDARD);
        if (rc != NO_ERROR)
        {
            ADD_FAILURE() << "depth " << depth << ": " << rc;
            break;
        }
        handles.push_back(handle);
    }
    EXPECT_EQ(handles.size(), static_cast<std::size_t>(kLevels));
    for (const HDIR handle : handles)
    {
        EXPECT_EQ(DosFindClose(handle), NO_ERROR);
    }
    rlimit raised{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_GT(raised.rlim_cur, low);
}

} // namespace
