// DosExecPgm with real children: the argv_echo helper reports what it got.
#include "platform/dos.h"
#include "support/DriveFixture.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;

// What the helper wrote: its sections as lists of strings.
struct Echo
{
    Strings argv;
    Strings env;
    Strings fds;
    bool sessionLeader = false;
};

std::optional<Echo> ReadEcho(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<Strings> sections(1);
    for (std::size_t pos = 0; pos < bytes.size();)
    {
        const std::size_t end = bytes.find('\0', pos);
        if (end == std::string::npos)
        {
            return std::nullopt;
        }
        if (end == pos)
        {
            sections.emplace_back();
        }
        else
        {
            sections.back().push_back(bytes.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    if (sections.size() != 5)
    {
        return std::nullopt;
    }
    return Echo{sections[0], sections[1], sections[2], !sections[3].empty()};
}

std::optional<Echo> AwaitEcho(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (std::optional<Echo> echo = ReadEcho(path))
        {
            return echo;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// True once the process is gone, zombie included: a zombie keeps its
// /proc entry until it is reaped.
bool AwaitGone(pid_t pid)
{
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (access(stat.c_str(), F_OK) != 0)
        {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// "program\0text\0\0".
std::string Block(const std::string& program, const std::string& text)
{
    std::string block = program;
    block.push_back('\0');
    block.append(text);
    block.push_back('\0');
    block.push_back('\0');
    return block;
}

class SavedVariable
{
public:
    explicit SavedVariable(const char* name) : name_(name)
    {
        if (const char* value = std::getenv(name))
        {
            value_ = value;
        }
    }
    ~SavedVariable()
    {
        if (value_)
        {
            setenv(name_, value_->c_str(), 1);
        }
        else
        {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> value_;
};

// C: is the temporary tree, D: the root, so the helper and the current
// directory stay reachable as DOS paths.
class ExecTest : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        WriteDriveFile("C: " + Native("") + "\nD: /\n");
        output_ = (Base() / "echo.out").string();
        setenv("ARGV_ECHO_OUTPUT", output_.c_str(), 1);
    }

    APIRET Run(const std::string& program, const std::optional<std::string>& text,
               ULONG flag = EXEC_SYNC, const char* env = nullptr)
    {
        const std::string block = Block(program, text.value_or(""));
        std::memset(objName_, 'x', sizeof objName_);
        return DosExecPgm(objName_, sizeof objName_, flag, text ? block.c_str() : nullptr, env,
                          &result_, program.c_str());
    }

    // The helper's argv when started synchronously with the text.
    Strings ArgvOf(const std::string& text)
    {
        std::filesystem::remove(output_);
        EXPECT_EQ(Run(ARGV_ECHO, text), NO_ERROR);
        const std::optional<Echo> echo = ReadEcho(output_);
        if (!echo)
        {
            ADD_FAILURE() << "the helper wrote nothing";
            return {};
        }
        return echo->argv;
    }

    // A copy of the helper in the tree.
    std::string CopyHelper(const std::string& relative)
    {
        const std::string path = Native(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(ARGV_ECHO, path);
        return path;
    }

    std::string output_;
    char objName_[100];
    RESULTCODES result_{};
    SavedVariable savedOutput_{"ARGV_ECHO_OUTPUT"};
    SavedVariable savedPath_{"PATH"};
};

TEST_F(ExecTest, PassesTheSplitArgumentsWithDosPathsMadeNative)
{
    Make("dir with blanks/a.txt");
    const Strings argv = ArgvOf(R"(/r "C:\dir with blanks\a.txt" C:\A.TXT plain "quoted arg")"
                                R"( back\\slash "C:/DIR WITH BLANKS/A.TXT")");
    const Strings expected = {ARGV_ECHO,
                              "/r",
                              Native("dir with blanks/a.txt"),
                              Native("A.TXT"),
                              "plain",
                              "quoted arg",
                              R"(back\\slash)",
                              Native("dir with blanks/a.txt")};
    EXPECT_EQ(argv, expected);
}

TEST_F(ExecTest, LeavesEverythingElseAsItIs)
{
    const Strings argv =
        ArgvOf(R"(Q:\UNMAPPED C: C:A.TXT -fC:\A.TXT C:\MISSING\A.TXT http://host/x C\:x)");
    const Strings expected = {
        ARGV_ECHO,       "Q:\\UNMAPPED", "C:", "C:A.TXT", "-fC:\\A.TXT", "C:\\MISSING\\A.TXT",
        "http://host/x", "C\\:x"};
    EXPECT_EQ(argv, expected);
}

TEST_F(ExecTest, WithoutArgumentTextTheProgramGetsOnlyItsName)
{
    EXPECT_EQ(ArgvOf(""), Strings{ARGV_ECHO});
    std::filesystem::remove(output_);
    ASSERT_EQ(Run(ARGV_ECHO, std::nullopt), NO_ERROR);
    const std::optional<Echo> echo = ReadEcho(output_);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->argv, Strings{ARGV_ECHO});
}

// The command lines the Edit action of the results builds, with the prefix
// /r, the suffix -x and the files C:\A.TXT and C:\B.TXT.
TEST_F(ExecTest, EditorCommandLinesReachTheEditorAsArguments)
{
    const std::string a = Native("A.TXT");
    const std::string b = Native("B.TXT");
    const struct
    {
        const char* text;
        Strings arguments;
    } cases[] = {
        {R"(/r C:\A.TXT -x)", {"/r", a, "-x"}},
        {R"(/rC:\A.TXT C:\B.TXT -x)", {R"(/rC:\A.TXT)", b, "-x"}},
        {R"(/r C:\A.TXT /r C:\B.TXT -x)", {"/r", a, "/r", b, "-x"}},
        {R"(/rC:\A.TXT -x C:\B.TXT -x )", {R"(/rC:\A.TXT)", "-x", b, "-x"}},
        {R"(/r C:\A.TXT -x /r C:\B.TXT -x )", {"/r", a, "-x", "/r", b, "-x"}},
        {R"(C:\A.TXT )", {a}},
        {R"( C:\A.TXT )", {a}},
    };
    for (const auto& c : cases)
    {
        Strings expected{ARGV_ECHO};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(ArgvOf(c.text), expected) << "text: " << c.text;
    }
}

TEST_F(ExecTest, SyncStartGivesTheExitCode)
{
    const SavedVariable savedExit("ARGV_ECHO_EXIT");
    for (const int code : {0, 3, 255})
    {
        SCOPED_TRACE(code);
        setenv("ARGV_ECHO_EXIT", std::to_string(code).c_str(), 1);
        ASSERT_EQ(Run(ARGV_ECHO, ""), NO_ERROR);
        EXPECT_EQ(result_.codeTerminate, TC_EXIT);
        EXPECT_EQ(result_.codeResult, ULONG(code));
    }
}

TEST_F(ExecTest, AnEnvironmentBlockReplacesTheEnvironment)
{
    std::string env = "ARGV_ECHO_OUTPUT=" + output_;
    env.push_back('\0');
    env.append("ARGV_ECHO_EXIT=7");
    env.push_back('\0');
    env.append("ODD VALUE=a b");
    env.push_back('\0');
    env.push_back('\0');
    ASSERT_EQ(Run(ARGV_ECHO, "", EXEC_SYNC, env.c_str()), NO_ERROR);
    EXPECT_EQ(result_.codeResult, 7u);
    const std::optional<Echo> echo = ReadEcho(output_);
    ASSERT_TRUE(echo);
    const Strings expected = {"ARGV_ECHO_OUTPUT=" + output_, "ARGV_ECHO_EXIT=7", "ODD VALUE=a b"};
    EXPECT_EQ(echo->env, expected);
}

TEST_F(ExecTest, ASignalEndsTheChildAsKilledOrTrapped)
{
    ASSERT_EQ(Run("/bin/sh", R"(-c "kill -TERM $$")"), NO_ERROR);
    EXPECT_EQ(result_.codeTerminate, TC_KILLPROCESS);
    EXPECT_EQ(result_.codeResult, 128u + SIGTERM);
    ASSERT_EQ(Run("/bin/sh", R"(-c "kill -SEGV $$")"), NO_ERROR);
    EXPECT_EQ(result_.codeTerminate, TC_TRAP);
    EXPECT_EQ(result_.codeResult, 128u + SIGSEGV);
}

TEST_F(ExecTest, TheChildInheritsNoFilesButTheStandardOnes)
{
    const int fd = open(ARGV_ECHO, O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 0);
    std::filesystem::remove(output_);
    ASSERT_EQ(Run(ARGV_ECHO, ""), NO_ERROR);
    close(fd);
    const std::optional<Echo> echo = ReadEcho(output_);
    ASSERT_TRUE(echo);
    for (const std::string& open : echo->fds)
    {
        EXPECT_LE(std::stoi(open), 2) << "descriptor " << open << " was inherited";
    }
}

TEST_F(ExecTest, AsyncStartsGiveThePidAndLeaveNoZombie)
{
    for (const ULONG flag : {EXEC_ASYNC, EXEC_ASYNCRESULT, EXEC_BACKGROUND})
    {
        SCOPED_TRACE(flag);
        std::filesystem::remove(output_);
        ASSERT_EQ(Run(ARGV_ECHO, "one two", flag), NO_ERROR);
        const pid_t pid = static_cast<pid_t>(result_.codeTerminate);
        EXPECT_GT(pid, 0);
        const std::optional<Echo> echo = AwaitEcho(output_);
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->argv, (Strings{ARGV_ECHO, "one", "two"}));
        EXPECT_EQ(echo->sessionLeader, flag == EXEC_BACKGROUND);
        EXPECT_TRUE(AwaitGone(pid)) << "process " << pid << " was not reaped";
    }
}

TEST_F(ExecTest, OtherChildrenOfTheProcessAreNotReaped)
{
    pid_t own = 0;
    char trueName[] = "true";
    char* argv[] = {trueName, nullptr};
    ASSERT_EQ(posix_spawn(&own, "/bin/true", nullptr, nullptr, argv, environ), 0);
    ASSERT_EQ(Run(ARGV_ECHO, "", EXEC_ASYNC), NO_ERROR);
    EXPECT_TRUE(AwaitGone(static_cast<pid_t>(result_.codeTerminate)));
    int status = -1;
    EXPECT_EQ(waitpid(own, &status, 0), own);
    EXPECT_TRUE(WIFEXITED(status));
}

TEST_F(ExecTest, FindsProgramsByTheirNames)
{
    const std::string helperDir = std::filesystem::path(ARGV_ECHO).parent_path().string();
    std::string dosHelperDir;
    ASSERT_EQ(dosfs::ToDos(helperDir, dosHelperDir), NO_ERROR);
    CopyHelper("TOOL");
    CopyHelper("sub/tool");
    CopyHelper("bin/pathtool");
    setenv("PATH", (Native("bin") + ":/usr/bin:/bin").c_str(), 1);
    ChangeDirectory("");

    const char* names[] = {"argv_echo",     // beside the executable
                           "ARGV_ECHO.EXE", // .EXE dropped, lower-cased
                           "Argv_Echo.exe",
                           ARGV_ECHO,  // a native path
                           "pathtool", // on PATH
                           "PATHTOOL.EXE",
                           "C:\\TOOL", // a DOS path, any case
                           "c:/tool",
                           "sub\\TOOL.EXE", // relative to the directory
                           "./sub/tool"};
    for (const char* name : names)
    {
        EXPECT_EQ(Run(name, "x"), NO_ERROR) << name;
    }
    const std::string dosPath = dosHelperDir + "\\ARGV_ECHO.EXE";
    EXPECT_EQ(Run(dosPath, "x"), NO_ERROR) << dosPath;
}

TEST_F(ExecTest, BareNamesAreNotLookedForInTheCurrentDirectory)
{
    CopyHelper("only_here");
    CopyHelper("sub/in_sub");
    setenv("PATH", ":.:/usr/bin::sub:/bin", 1); // empty and relative entries too
    ChangeDirectory("");
    EXPECT_EQ(Run("only_here", ""), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Run("in_sub", ""), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Run(".\\only_here", ""), NO_ERROR);
}

TEST_F(ExecTest, ReportsWhyAProgramCannotStart)
{
    Make("data.txt");
    Make("folder/");
    const std::string script = Make("script");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const struct
    {
        std::string name;
        APIRET expected;
    } cases[] = {
        {"no-such-program", ERROR_FILE_NOT_FOUND},
        {"NO-SUCH.EXE", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {"C:\\NO-SUCH-DIR\\X.EXE", ERROR_PATH_NOT_FOUND},
        {"C:\\data.txt", ERROR_ACCESS_DENIED}, // no execute bit, not even for root
        {"C:\\folder", ERROR_ACCESS_DENIED},
        {"C:\\script", ERROR_BAD_FORMAT}, // executable, but no program
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Run(c.name, ""), c.expected) << c.name;
        EXPECT_STREQ(objName_, c.name.c_str());
    }
}

TEST_F(ExecTest, TheFailedNameIsCutToTheBuffer)
{
    char name[5];
    EXPECT_EQ(DosExecPgm(name, sizeof name, EXEC_SYNC, nullptr, nullptr, &result_, "missing"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(name, "miss");
    EXPECT_EQ(DosExecPgm(nullptr, 0, EXEC_SYNC, nullptr, nullptr, &result_, "missing"),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(ExecTest, RefusesBadArguments)
{
    EXPECT_EQ(
        DosExecPgm(objName_, sizeof objName_, EXEC_SYNC, nullptr, nullptr, nullptr, ARGV_ECHO),
        ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosExecPgm(objName_, sizeof objName_, EXEC_SYNC, nullptr, nullptr, &result_, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Run(ARGV_ECHO, "", 99), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Run(ARGV_ECHO, "", EXEC_TRACE), ERROR_NOT_SUPPORTED);
}

} // namespace
