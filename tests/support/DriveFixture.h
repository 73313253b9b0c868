// A temporary tree mapped as drive T: through a drive file of its own: the
// test's XDG_CONFIG_HOME points into a temporary directory from SetUp to
// TearDown, and the drive map is read again on both sides.
#pragma once

#include "dos/Config.h"
#include "dos/Namespace.h"
#include "support/TestRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

class DriveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-drives-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = std::filesystem::canonical(pattern);
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
        {
            savedConfigHome_ = old;
        }
        setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
        tree_ = base_ / "tree";
        std::filesystem::create_directories(tree_);
        WriteDriveFile("T: " + tree_.string() + "\n");
    }

    void TearDown() override
    {
        if (savedCwd_)
        {
            EXPECT_EQ(chdir(savedCwd_->c_str()), 0);
        }
        if (savedConfigHome_)
        {
            setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
        }
        else
        {
            unsetenv("XDG_CONFIG_HOME");
        }
        testrun::RemoveTree(base_);
        dosfs::ReloadDrives();
    }

    void WriteDriveFile(const std::string& text)
    {
        std::filesystem::create_directories(ConfigDirectory());
        std::ofstream(ConfigDirectory() + "/drives") << text;
        dosfs::ReloadDrives();
    }

    void RemoveDriveFile()
    {
        std::filesystem::remove(ConfigDirectory() + "/drives");
        dosfs::ReloadDrives();
    }

    // A file of the tree (its directories made too); a path ending in '/'
    // makes a directory.
    std::string Make(const std::string& relative)
    {
        const std::filesystem::path path = tree_ / relative;
        if (!relative.empty() && relative.back() == '/')
        {
            std::filesystem::create_directories(path);
            return Native(relative.substr(0, relative.size() - 1));
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }

    std::string Native(const std::string& relative) const
    {
        return relative.empty() ? tree_.string() : (tree_ / relative).string();
    }

    // Changes the current directory until TearDown.
    void ChangeDirectory(const std::string& relative)
    {
        if (!savedCwd_)
        {
            savedCwd_ = std::filesystem::current_path().string();
        }
        ASSERT_EQ(chdir(Native(relative).c_str()), 0);
    }

    const std::filesystem::path& Base() const { return base_; }

private:
    std::filesystem::path base_;
    std::filesystem::path tree_;
    std::optional<std::string> savedConfigHome_;
    std::optional<std::string> savedCwd_;
};
