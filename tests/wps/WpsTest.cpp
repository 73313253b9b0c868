#include "platform/wps.h"

#include "dos/Namespace.h"
#include "platform/dos.h"
#include "support/TestRun.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The test desktop: everything under one directory, so that the files the
// tests trash lie on the file system of the home trash.
fs::path& Root()
{
    static fs::path root;
    return root;
}

fs::path Home()
{
    return Root() / "home";
}
fs::path DataHome()
{
    return Home() / ".local" / "share";
}
fs::path ConfigHome()
{
    return Home() / ".config";
}
fs::path Marker()
{
    return Root() / "opened";
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An application that writes the file it is given into the marker, the
// default one for text files.
void MakeDesktop()
{
    std::string pattern = std::filesystem::temp_directory_path() / "tandrel-wps-XXXXXX";
    Root() = mkdtemp(pattern.data());
    setenv("HOME", Home().c_str(), 1);
    setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    const fs::path opener = Root() / "opener.sh";
    WriteFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + Marker().string() + ".part' && mv '" +
                          Marker().string() + ".part' '" + Marker().string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    WriteFile(DataHome() / "applications" / "tandrel-test-opener.desktop",
              "[Desktop Entry]\nType=Application\nName=Test Opener\nExec=" + opener.string() +
                  " %f\nMimeType=text/plain;\nNoDisplay=true\n");
    WriteFile(ConfigHome() / "mimeapps.list",
              "[Default Applications]\ntext/plain=tandrel-test-opener.desktop\n");
}

std::string DosPath(const fs::path& native)
{
    std::string dos;
    EXPECT_EQ(dosfs::ToDos(native.string(), dos), NO_ERROR);
    return dos;
}

bool AwaitFile(const fs::path& path)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(path))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class WpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        files_ = Root() / "files" / test->name();
        fs::create_directories(files_);
        fs::remove(Marker());
    }

    fs::path files_;
};

TEST_F(WpsTest, ExistingFilesAndFoldersHaveObjects)
{
    WriteFile(files_ / "Note.txt", "note");
    const HOBJECT file = WinQueryObject(DosPath(files_ / "Note.txt").c_str());
    EXPECT_NE(file, 0u);
    EXPECT_EQ(WinQueryObject(DosPath(files_ / "Note.txt").c_str()), file);
    const HOBJECT folder = WinQueryObject(DosPath(files_).c_str());
    EXPECT_NE(folder, 0u);
    EXPECT_NE(folder, file);
    EXPECT_EQ(WinQueryObject(DosPath(files_ / "Missing.txt").c_str()), 0u);
    EXPECT_EQ(WinQueryObject(""), 0u);
    EXPECT_EQ(WinQueryObject(nullptr), 0u);
}

TEST_F(WpsTest, OpenDefaultStartsTheDefaultApplicationOfTheFile)
{
    const fs::path note = files_ / "Note.txt";
    WriteFile(note, "plain text\n");
    const HOBJECT object = WinQueryObject(DosPath(note).c_str());
    ASSERT_NE(object, 0u);
    ASSERT_EQ(WinSetObjectData(object, "OPEN=DEFAULT"), TRUE);
    ASSERT_TRUE(AwaitFile(Marker()));
    EXPECT_EQ(ReadFile(Marker()), note.string());
}

TEST_F(WpsTest, OtherSetupStringsFail)
{
    WriteFile(files_ / "Note.txt", "note");
    const HOBJECT object = WinQueryObject(DosPath(files_ / "Note.txt").c_str());
    ASSERT_NE(object, 0u);
    for (const PCSZ setup : {"OPEN=SETTINGS", "OPEN=", "DEFAULTVIEW=ICON", "", "OPEN=DEFAULTS"})
    {
        EXPECT_EQ(WinSetObjectData(object, setup), FALSE) << setup;
    }
    EXPECT_EQ(WinSetObjectData(object, nullptr), FALSE);
    EXPECT_FALSE(fs::exists(Marker()));
}

TEST_F(WpsTest, DestroyMovesTheFileToTheTrash)
{
    const fs::path doomed = files_ / "Doomed.txt";
    WriteFile(doomed, "bye");
    const HOBJECT object = WinQueryObject(DosPath(doomed).c_str());
    ASSERT_NE(object, 0u);
    ASSERT_EQ(WinDestroyObject(object), TRUE);
    EXPECT_FALSE(fs::exists(doomed));
    const fs::path trash = DataHome() / "Trash";
    EXPECT_EQ(ReadFile(trash / "files" / "Doomed.txt"), "bye");
    const std::string info = ReadFile(trash / "info" / "Doomed.txt.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
    EXPECT_NE(info.find("Path="), std::string::npos);
    // The object went with its file.
    EXPECT_EQ(WinDestroyObject(object), FALSE);
    EXPECT_EQ(WinSetObjectData(object, "OPEN=DEFAULT"), FALSE);
}

TEST_F(WpsTest, DestroyTrashesAFolderWithItsFiles)
{
    const fs::path folder = files_ / "Old";
    WriteFile(folder / "inside.txt", "in");
    const HOBJECT object = WinQueryObject(DosPath(folder).c_str());
    ASSERT_NE(object, 0u);
    ASSERT_EQ(WinDestroyObject(object), TRUE);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(ReadFile(DataHome() / "Trash" / "files" / "Old" / "inside.txt"), "in");
}

TEST_F(WpsTest, BadAndStaleHandlesFail)
{
    const fs::path gone = files_ / "Gone.txt";
    WriteFile(gone, "x");
    const HOBJECT object = WinQueryObject(DosPath(gone).c_str());
    ASSERT_NE(object, 0u);
    fs::remove(gone);
    EXPECT_EQ(WinSetObjectData(object, "OPEN=DEFAULT"), FALSE);
    EXPECT_EQ(WinDestroyObject(object), FALSE);
    for (const HOBJECT bad : {HOBJECT(0), HOBJECT(12345), object ^ 0x00010000u})
    {
        EXPECT_EQ(WinSetObjectData(bad, "OPEN=DEFAULT"), FALSE);
        EXPECT_EQ(WinDestroyObject(bad), FALSE);
    }
    // A file of the same name made again is a new object.
    WriteFile(gone, "y");
    EXPECT_NE(WinQueryObject(DosPath(gone).c_str()), 0u);
}

} // namespace

int main(int argc, char** argv)
{
    const testrun::RunFolder folder; // the desktop is made inside it and goes with it
    // Before anything asks GLib where the user's files are.
    MakeDesktop();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
