// The system editor launcher, without a desktop: an empty XDG environment
// of its own, and desktop files that point at the argv_echo helper.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The helper's arguments, once it has written them.
std::optional<Strings> AwaitArguments(const std::filesystem::path& path)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (std::filesystem::exists(path))
        {
            const std::string bytes = ReadText(path);
            Strings arguments;
            for (std::size_t pos = 0; pos < bytes.size() && bytes[pos] != '\0';
                 pos = bytes.find('\0', pos) + 1)
            {
                arguments.emplace_back(bytes.c_str() + pos);
            }
            return arguments;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-editor-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        for (const char* dir : {"home", "data/applications", "config", "empty"})
        {
            std::filesystem::create_directories(base_ / dir);
        }
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }

    // Makes a desktop file with this Exec line the default text editor.
    void SetDefaultEditor(const std::string& exec, bool inTerminal = false)
    {
        std::ofstream(base_ / "data/applications/fake-editor.desktop")
            << "[Desktop Entry]\nType=Application\nName=Fake Editor\nExec=" << exec
            << "\nTerminal=" << (inTerminal ? "true" : "false") << "\nMimeType=text/plain;\n";
        std::ofstream(base_ / "config/mimeapps.list")
            << "[Default Applications]\ntext/plain=fake-editor.desktop\n";
    }

    // Runs the launcher with the arguments; its exit code, stderr in error_.
    int RunEditor(const Strings& arguments)
    {
        Strings env = {"HOME=" + (base_ / "home").string(),
                       "XDG_DATA_HOME=" + (base_ / "data").string(),
                       "XDG_DATA_DIRS=" + (base_ / "empty").string(),
                       "XDG_CONFIG_HOME=" + (base_ / "config").string(),
                       "XDG_CONFIG_DIRS=" + (base_ / "empty").string(),
                       "ARGV_ECHO_OUTPUT=" + output().string(),
                       "GIO_USE_VFS=local",
                       "PATH=" + path_};
        Strings argv = {TANDREL_EDITOR};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string errors = (base_ / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, TANDREL_EDITOR, &actions, nullptr, Pointers(argv).data(),
                                   Pointers(env).data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
        {
            ADD_FAILURE() << "cannot run " << TANDREL_EDITOR;
            return -1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        error_ = ReadText(errors);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::vector<char*> Pointers(Strings& strings)
    {
        std::vector<char*> pointers;
        for (std::string& s : strings)
        {
            pointers.push_back(s.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    std::filesystem::path output() const { return base_ / "echo.out"; }

    std::filesystem::path base_;
    std::string path_ = "/usr/bin:/bin";
    std::string error_;
};

TEST_F(EditorTest, SaysSoWhenThereIsNoDefaultEditor)
{
    EXPECT_NE(RunEditor({"a.txt"}), 0);
    EXPECT_NE(error_.find("no default text editor"), std::string::npos) << error_;
}

TEST_F(EditorTest, OpensTheFilesInTheDefaultEditor)
{
    SetDefaultEditor(std::string(ARGV_ECHO) + " %F");
    const std::string a = (base_ / "a.txt").string();
    const std::string b = (base_ / "with blank.txt").string();
    EXPECT_EQ(RunEditor({a, b}), 0) << error_;
    const std::optional<Strings> arguments = AwaitArguments(output());
    ASSERT_TRUE(arguments);
    EXPECT_EQ(Strings(arguments->begin() + 1, arguments->end()), (Strings{a, b}));
}

TEST_F(EditorTest, StartsTheEditorWithoutAFile)
{
    SetDefaultEditor(std::string(ARGV_ECHO) + " %F");
    EXPECT_EQ(RunEditor({}), 0) << error_;
    const std::optional<Strings> arguments = AwaitArguments(output());
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->size(), 1u);
}

// An editor that wants a terminal, and no terminal program to be found.
TEST_F(EditorTest, SaysSoWhenTheEditorCannotStart)
{
    SetDefaultEditor(std::string(ARGV_ECHO) + " %F", true);
    path_ = (base_ / "empty").string();
    EXPECT_EQ(RunEditor({"a.txt"}), 1);
    EXPECT_NE(error_.find("cannot start the text editor Fake Editor"), std::string::npos) << error_;
    EXPECT_NE(error_.find("no desktop session"), std::string::npos) << error_;
    EXPECT_FALSE(std::filesystem::exists(output()));
}

} // namespace
