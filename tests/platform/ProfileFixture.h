// A configuration folder of its own for each profile test: XDG_CONFIG_HOME
// points into a fresh temporary directory, and the test's profiles live there.
#pragma once

#include "dos/Config.h"
#include "platform/prf.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace profiletest
{

inline bool Put(HINI hini, const char* app, const char* key, const std::string& bytes)
{
    return PrfWriteProfileData(hini, app, key, const_cast<char*>(bytes.data()),
                               static_cast<ULONG>(bytes.size())) != FALSE;
}

// The stored bytes (a list of names with a null key or application).
inline std::optional<std::string> Get(HINI hini, const char* app, const char* key)
{
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, key, &size))
    {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    ULONG read = size;
    if (!PrfQueryProfileData(hini, app, key, bytes.data(), &read) || read != size)
    {
        return std::nullopt;
    }
    return bytes;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The names in a folder that begin with the prefix.
inline std::vector<std::string> NamesStartingWith(const std::string& folder,
                                                  const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix))
        {
            names.push_back(name);
        }
    }
    return names;
}

// Exit status of a child that could not give up root.
constexpr int CannotDropRoot = 125;

// Runs the body in a child process to which file permissions apply: as root
// the child becomes nobody. The child's exit status is the body's result.
inline int RunUnprivileged(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
    {
        constexpr uid_t Nobody = 65534;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
        {
            _exit(CannotDropRoot);
        }
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    {
        return -1;
    }
    return WEXITSTATUS(status);
}

class ProfileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        if (saved != nullptr)
        {
            savedConfigHome_ = saved;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "prf-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }

    void TearDown() override
    {
        // back to the configuration folder's own files, whatever a test reset
        std::string user = UserFile();
        std::string system = SystemFile();
        PRFPROFILE defaults = {static_cast<ULONG>(user.size() + 1), user.data(),
                               static_cast<ULONG>(system.size() + 1), system.data()};
        PrfReset(0, &defaults);
        if (savedConfigHome_)
        {
            setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
        }
        else
        {
            unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code error;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, error))
        {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(root_, error);
    }

    std::string Folder() const { return ConfigDirectory(); }
    std::string UserFile() const { return Folder() + "/user.ini"; }
    std::string SystemFile() const { return Folder() + "/system.ini"; }
    // A file beside the configuration folder, not in it.
    std::string OtherFile(const std::string& name) const { return root_ + "/" + name; }

    std::string root_;

private:
    std::optional<std::string> savedConfigHome_;
};

} // namespace profiletest
