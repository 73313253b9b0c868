// DosDelete and DosMove.
#include "support/FileCallSupport.h"

#include <filesystem>

namespace
{

namespace fs = std::filesystem;

class DeleteMove : public DriveFixture
{
};

TEST_F(DeleteMove, DeletesFilesOnly)
{
    Make("file");
    Make("dir/");
    EXPECT_EQ(DosDelete("T:\\FILE"), NO_ERROR);
    EXPECT_FALSE(fs::exists(Native("file")));
    EXPECT_EQ(DosDelete("T:\\dir"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(Native("dir")));
    EXPECT_EQ(DosDelete("T:\\file"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosDelete("T:\\nowhere\\file"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosDelete(nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(DeleteMove, AReadOnlyFileIsRefusedEvenToRoot)
{
    const std::string file = Make("ro");
    chmod(file.c_str(), 0444);
    EXPECT_EQ(DosDelete("T:\\ro"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(DeleteMove, ALinkIsDeletedItselfNeverItsTarget)
{
    const std::string target = Make("target");
    chmod(target.c_str(), 0444);
    fs::create_symlink("target", Native("link"));
    fs::create_symlink("nowhere", Native("dangling"));
    Make("dir/inside");
    fs::create_directory_symlink("dir", Native("dirlink"));
    EXPECT_EQ(DosDelete("T:\\link"), NO_ERROR);
    EXPECT_EQ(DosDelete("T:\\dangling"), NO_ERROR);
    EXPECT_EQ(DosDelete("T:\\dirlink"), NO_ERROR);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::exists(Native("dir/inside")));
    EXPECT_FALSE(fs::is_symlink(Native("link")));
    EXPECT_FALSE(fs::is_symlink(Native("dangling")));
    EXPECT_FALSE(fs::is_symlink(Native("dirlink")));
}

TEST_F(DeleteMove, RenamesFilesAndDirectories)
{
    Make("a/file");
    Make("b/");
    EXPECT_EQ(DosMove("T:\\a\\file", "T:\\b\\moved"), NO_ERROR);
    EXPECT_TRUE(fs::exists(Native("b/moved")));
    EXPECT_EQ(DosMove("T:\\A", "T:\\c"), NO_ERROR);
    EXPECT_TRUE(fs::is_directory(Native("c")));
    EXPECT_EQ(DosMove("T:\\missing", "T:\\x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosMove("T:\\b\\moved", "T:\\nowhere\\x"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosMove(nullptr, "T:\\x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosMove("T:\\b\\moved", "T:\\b\\moved"), NO_ERROR) << "onto itself";
}

TEST_F(DeleteMove, NeverReplacesWhatExists)
{
    Make("one");
    std::ofstream(Native("two")) << "keep me";
    EXPECT_EQ(DosMove("T:\\one", "T:\\two"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMove("T:\\one", "T:\\TWO"), ERROR_ACCESS_DENIED) << "the same name here";
    std::ifstream in(Native("two"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    EXPECT_TRUE(fs::exists(Native("one")));
}

TEST_F(DeleteMove, ACaseChangeIsARename)
{
    Make("readme.txt");
    ASSERT_EQ(DosMove("T:\\readme.txt", "T:\\README.TXT"), NO_ERROR);
    EXPECT_TRUE(fs::exists(Native("README.TXT")));
    EXPECT_FALSE(fs::exists(Native("readme.txt")));
}

TEST_F(DeleteMove, NamesDosCannotHoldRoundTrip)
{
    const std::string awkward = "\\:*?\"<>|";
    for (const char c : awkward)
    {
        const std::string native = std::string("a") + c + "b";
        Make(native);
        const std::string dos = "T:\\a" + filetest::Private(c) + "b";
        FILESTATUS3 status{};
        EXPECT_EQ(DosQueryPathInfo(dos.c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR)
            << native;
        const std::string renamed = "T:\\c" + filetest::Private(c) + "d";
        ASSERT_EQ(DosMove(dos.c_str(), renamed.c_str()), NO_ERROR) << native;
        EXPECT_TRUE(fs::exists(Native(std::string("c") + c + "d"))) << native;
        EXPECT_EQ(DosDelete(renamed.c_str()), NO_ERROR) << native;
        EXPECT_FALSE(fs::exists(Native(std::string("c") + c + "d"))) << native;
    }
}

TEST_F(DeleteMove, AMoveToAnotherFileSystemIsRefused)
{
    Make("file");
    Make("tmp/");
    filetest::ScopedMount tmpfs("none", Native("tmp"), "tmpfs", 0);
    if (!tmpfs.Mounted())
    {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.Error();
    }
    EXPECT_EQ(DosMove("T:\\file", "T:\\tmp\\file"), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(fs::exists(Native("file")));
}

} // namespace
