#include "foundation/Program.h"

#include "platform/dos.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

void FailNextAllocation(); // StringTest.cpp

namespace
{

using namespace std::chrono_literals;

// True once the process has been reaped (a zombie keeps its /proc entry).
bool AwaitGone(LONG pid)
{
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (access(stat.c_str(), F_OK) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(ExecProgramTest, SyncStartGivesTheExitCode)
{
    EXPECT_EQ(ExecProgram("/bin/sh", "-c \"exit 7\"", EXEC_SYNC), 7);
    EXPECT_EQ(ExecProgram("sh", "-c \"exit 0\"", EXEC_SYNC), 0);
    EXPECT_EQ(ExecProgram("/bin/false", String(), EXEC_SYNC), 1);
}

TEST(ExecProgramTest, TheArgumentTextReachesTheProgramSplit)
{
    // $0 of "sh -c" is the first argument after the command.
    EXPECT_EQ(ExecProgram("/bin/sh", R"(-c "test \"$0\" = \"a b\" && exit 4" "a b")", EXEC_SYNC),
              4);
}

TEST(ExecProgramTest, NullAndEmptyArgumentsPassNoArguments)
{
    EXPECT_EQ(ExecProgram("/bin/true", String(), EXEC_SYNC), 0);
    EXPECT_EQ(ExecProgram("/bin/true", "", EXEC_SYNC), 0);
    EXPECT_EQ(ExecProgram("/bin/false", "", EXEC_SYNC), 1);
}

TEST(ExecProgramTest, AsyncStartsGiveTheProcessId)
{
    for (const ULONG flag : {EXEC_ASYNC, EXEC_BACKGROUND})
    {
        const LONG pid = ExecProgram("/bin/true", String(), flag);
        ASSERT_GT(pid, 0);
        EXPECT_NE(pid, LONG(getpid()));
        EXPECT_TRUE(AwaitGone(pid));
    }
}

TEST(ExecProgramTest, AProgramThatCannotStartGivesMinusOne)
{
    EXPECT_EQ(ExecProgram("NO-SUCH-EDITOR.EXE", "C:\\A.TXT ", EXEC_BACKGROUND), -1);
    EXPECT_EQ(ExecProgram("", "C:\\A.TXT ", EXEC_BACKGROUND), -1);
    EXPECT_EQ(ExecProgram(String(), String(), EXEC_SYNC), -1);
    EXPECT_EQ(ExecProgram("/bin/true", String(), EXEC_TRACE), -1);
}

TEST(ExecProgramTest, AnArgumentBlockThatCannotBeAllocatedGivesMinusOne)
{
    const String program("/bin/true");
    FailNextAllocation();
    EXPECT_EQ(ExecProgram(program, String(), EXEC_SYNC), -1);
    EXPECT_EQ(ExecProgram(program, String(), EXEC_SYNC), 0);
}

} // namespace
