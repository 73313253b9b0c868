// The runtime's stat, access and rename on DOS paths.
#include "platform/crt.h"

#include "support/DriveFixture.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace
{

namespace fs = std::filesystem;

class Crt : public DriveFixture
{
};

TEST_F(Crt, StatDescribesFilesAndDirectories)
{
    std::ofstream(Native("file.txt")) << "12345";
    Make("dir/");
    crt::Stat st{};
    ASSERT_EQ(crt::stat("t:\\FILE.TXT", &st), 0);
    EXPECT_EQ(st.st_mode, crt::S_IFREG_ | crt::S_IREAD_ | crt::S_IWRITE_);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_EQ(st.st_drive, 'T' - 'A');
    struct stat native
    {
    };
    ASSERT_EQ(lstat(Native("file.txt").c_str(), &native), 0);
    EXPECT_EQ(st.st_mtime_, native.st_mtime);

    ASSERT_EQ(crt::stat("T:\\dir", &st), 0);
    EXPECT_EQ(st.st_mode & crt::S_IFDIR_, crt::S_IFDIR_);

    fs::permissions(Native("file.txt"), fs::perms::owner_write, fs::perm_options::remove);
    ASSERT_EQ(crt::stat("T:\\file.txt", &st), 0);
    EXPECT_EQ(st.st_mode & crt::S_IWRITE_, 0);
}

TEST_F(Crt, StatDescribesALinkItself)
{
    fs::create_symlink("nowhere", Native("dangling"));
    crt::Stat st{};
    ASSERT_EQ(crt::stat("T:\\dangling", &st), 0);
    EXPECT_EQ(st.st_mode & crt::S_IFDIR_, 0);
    EXPECT_EQ(st.st_size, 7) << "the length of the link's text";
}

TEST_F(Crt, FailuresSetTheErrorNumber)
{
    Make("file");
    crt::Stat st{};
    crt::ErrorNumber() = 0;
    EXPECT_EQ(crt::stat("T:\\missing", &st), -1);
    EXPECT_EQ(crt::ErrorNumber(), crt::CRT_ENOENT);
    crt::ErrorNumber() = 0;
    EXPECT_EQ(crt::stat("T:\\file\\below", &st), -1);
    EXPECT_EQ(crt::ErrorNumber(), crt::CRT_ENOENT);
    EXPECT_EQ(crt::stat(nullptr, &st), -1);
    EXPECT_EQ(crt::stat("T:\\file", nullptr), -1);
}

TEST_F(Crt, TheErrorNumberBelongsToItsThread)
{
    crt::ErrorNumber() = 0;
    std::thread(
        []
        {
            crt::Stat st{};
            EXPECT_EQ(crt::stat("T:\\missing", &st), -1);
            EXPECT_EQ(crt::ErrorNumber(), crt::CRT_ENOENT);
        })
        .join();
    EXPECT_EQ(crt::ErrorNumber(), 0);
}

TEST_F(Crt, AccessTellsWhatExists)
{
    Make("file");
    Make("dir/");
    fs::create_symlink("nowhere", Native("dangling"));
    EXPECT_EQ(crt::access("T:\\FILE", 0), 0);
    EXPECT_EQ(crt::access("T:\\dir", 0), 0);
    EXPECT_EQ(crt::access("T:\\dangling", 0), 0) << "the link exists";
    EXPECT_EQ(crt::access("T:\\file", 6), 0);
    EXPECT_EQ(crt::access("T:\\missing", 0), -1);
    EXPECT_EQ(crt::ErrorNumber(), crt::CRT_ENOENT);
    EXPECT_EQ(crt::access("T:\\file", 1), -1) << "no such mode";
}

TEST_F(Crt, AccessForWritingFollowsTheMode)
{
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root may write whatever the mode says";
    }
    Make("ro");
    fs::permissions(Native("ro"), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(crt::access("T:\\ro", 4), 0);
    EXPECT_EQ(crt::access("T:\\ro", 2), -1);
    EXPECT_EQ(crt::ErrorNumber(), crt::CRT_EACCES);
}

TEST_F(Crt, RenameNeverReplaces)
{
    Make("old");
    Make("taken");
    EXPECT_EQ(crt::rename("T:\\old", "T:\\taken"), -1);
    EXPECT_EQ(crt::ErrorNumber(), crt::CRT_EEXIST);
    EXPECT_EQ(crt::rename("T:\\missing", "T:\\new"), -1);
    EXPECT_EQ(crt::ErrorNumber(), crt::CRT_ENOENT);
    EXPECT_EQ(crt::rename("T:\\old", "T:\\New Name"), 0);
    EXPECT_TRUE(fs::exists(Native("New Name")));
}

} // namespace
