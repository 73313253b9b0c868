// The tool as the build runs it: files in, files out, exit codes.
#include "platform/msgfmt.h"
#include "tools/common/FileIO.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <span>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

class MessageCompilerCommandLine : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "msgc-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    void Write(const std::string& name, const std::string& contents) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << contents;
    }

    std::string Read(const std::string& name) const
    {
        std::string error;
        return tools::ReadWholeFile(PathOf(name), error).value_or("");
    }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the tool with its standard error going to the file "stderr".
    int Run(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> all{TANDREL_MSGC};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = PathOf("stderr");
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
        {
            ADD_FAILURE() << "cannot run " << argv[0];
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(MessageCompilerCommandLine, CompilesMessagesAndHelpAndLeavesNoTemporaryFile)
{
    Write("messages.txt", "[4]\nSearch the subdirectories too?\n");
    Write("help.txt", "title: T\n[5000] Name\nText.\n");

    EXPECT_EQ(Run({"messages", PathOf("messages.txt"), PathOf("Out.msg")}), 0);
    EXPECT_EQ(Run({"help", PathOf("help.txt"), PathOf("Out.hlp")}), 0);

    const std::string msg = Read("Out.msg");
    const auto messages = res::ParseMessageFile(std::as_bytes(std::span(msg)));
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->Find(4), "Search the subdirectories too?\r\n");
    const std::string hlp = Read("Out.hlp");
    const auto help = res::ParseHelpLibrary(std::as_bytes(std::span(hlp)));
    ASSERT_TRUE(help);
    EXPECT_EQ(help->Find(5000)->text, "Text.");
    EXPECT_EQ(Read("stderr"), "");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Out.hlp", "Out.msg", "help.txt", "messages.txt",
                                                   "stderr"}));
}

TEST_F(MessageCompilerCommandLine, MalformedSourceReportsErrorsAndRemovesTheOldOutput)
{
    Write("messages.txt", "[4]\nOne\n[4]\nTwo\n[5\n");
    Write("Out.msg", "the output of an earlier run");

    EXPECT_EQ(Run({"messages", PathOf("messages.txt"), PathOf("Out.msg")}), 1);

    const std::string source = PathOf("messages.txt");
    EXPECT_EQ(Read("stderr"),
              source + ":3: error: duplicate message number 4 (first defined on line 1)\n" +
                  source + ":5: error: unterminated header\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"messages.txt", "stderr"}));
}

TEST_F(MessageCompilerCommandLine, UnreadableSourceFails)
{
    EXPECT_EQ(Run({"help", PathOf("absent.txt"), PathOf("Out.hlp")}), 1);
    EXPECT_NE(Read("stderr").find("cannot open " + PathOf("absent.txt")), std::string::npos);

    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(Run({"help", PathOf("folder"), PathOf("Out.hlp")}), 1);
    EXPECT_NE(Read("stderr").find("cannot read " + PathOf("folder")), std::string::npos);

    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "stderr"}));
}

TEST_F(MessageCompilerCommandLine, WrongCommandLineShowsUsageAndTouchesNothing)
{
    Write("help.txt", "[1] A\nB\n");
    Write("Out.hlp", "kept");

    EXPECT_EQ(Run({"helps", PathOf("help.txt"), PathOf("Out.hlp")}), 2);
    EXPECT_EQ(Run({"help", PathOf("help.txt")}), 2);
    EXPECT_EQ(Run({"help", PathOf("help.txt"), PathOf("Out.hlp"), "extra"}), 2);

    EXPECT_NE(Read("stderr").find("usage: tandrel-msgc"), std::string::npos);
    EXPECT_EQ(Read("Out.hlp"), "kept");
}

TEST_F(MessageCompilerCommandLine, UnwritableOutputFailsWithoutLeavingFiles)
{
    Write("help.txt", "[1] A\nB\n");

    EXPECT_EQ(Run({"help", PathOf("help.txt"), PathOf("no-such-dir/Out.hlp")}), 1);

    EXPECT_NE(Read("stderr").find("no-such-dir"), std::string::npos);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"help.txt", "stderr"}));
}

using MessageCompilerOutput = MessageCompilerCommandLine;

TEST_F(MessageCompilerOutput, WriteFileAtomicallyReplacesTheWholeFile)
{
    Write("out.bin", std::string(100, 'o'));
    const std::string text = "new";
    std::string error;

    ASSERT_TRUE(
        tools::WriteFileAtomically(PathOf("out.bin"), std::as_bytes(std::span(text)), error))
        << error;

    EXPECT_EQ(Read("out.bin"), "new");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"out.bin"}));
}

} // namespace
