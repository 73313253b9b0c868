#include "foundation/Program.h"

#include "dos/Namespace.h"
#include "driver/headless/HeadlessState.h"
#include "framework/WindowDesc.h"
#include "platform/dos.h"
#include "platform/filedlg.h"
#include "testing/TestKit.h"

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

// The file dialog, on a window thread of its own queue, the headless
// driver answering for the user.
class PickFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        platform::driver::headless::ClearHistory();
        testkit::ClearAnswers();
        owner_.hwnd = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "Owner", 0, 0, 0, 100, 100, 0,
                                      HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner_.hwnd, 0u);
    }
    void TearDown() override
    {
        testkit::ClearAnswers();
        WinDestroyWindow(owner_.hwnd);
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }

    // What the chooser was last asked.
    static platform::driver::FileChoice Asked()
    {
        const auto asked = platform::driver::headless::FileChoices();
        return asked.empty() ? platform::driver::FileChoice{} : asked.back();
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    WindowDesc owner_;
};

std::string NativeCurrentDirectory()
{
    std::string dos;
    std::string native;
    dosfs::CurrentDirectory(dos);
    dosfs::ToNative(dos, dosfs::Resolve::Existing, native);
    return native;
}

TEST_F(PickFileTest, ANullInitialNameOpensOnTheMaskOfEveryFile)
{
    PickFile(owner_, FDS_OPEN_DIALOG, FDS_CENTER | FDS_PRELOAD_VOLINFO, "My favourite Editor",
             String());
    const auto asked = Asked();
    EXPECT_EQ(asked.title, "My favourite Editor");
    EXPECT_EQ(asked.owner, owner_.hwnd);
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.initial, NativeCurrentDirectory()); // "*": the current directory
    EXPECT_TRUE(asked.patterns.empty());
}

TEST_F(PickFileTest, AnEmptyInitialNameOpensWithoutAName)
{
    PickFile(owner_, FDS_OPEN_DIALOG, FDS_CENTER, "Pick", "");
    const auto asked = Asked();
    EXPECT_EQ(asked.initial, "");
    EXPECT_TRUE(asked.patterns.empty());
}

TEST_F(PickFileTest, CancellingGivesTheNullString)
{
    testkit::AnswerFileDialog(std::nullopt);
    LONG x = 12;
    LONG y = 34;
    const String picked = PickFileAt(owner_, FDS_OPEN_DIALOG, FDS_CENTER, "Pick", String(), x, y);
    EXPECT_EQ(picked.Text(), nullptr);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
}

TEST_F(PickFileTest, OkGivesTheChosenFileAsADosPath)
{
    const std::string native = ::testing::TempDir() + "tandrel-picked-editor";
    std::string dos;
    ASSERT_EQ(dosfs::ToDos(native, dos), NO_ERROR);
    testkit::AnswerFileDialog(native);
    LONG x = 12;
    LONG y = 34;
    const String picked = PickFileAt(owner_, FDS_OPEN_DIALOG, FDS_CENTER, "Pick", String(), x, y);
    ASSERT_NE(picked.Text(), nullptr);
    EXPECT_STREQ(picked.Text(), dos.c_str());
    EXPECT_EQ(dos.substr(1, 2), ":\\");
    EXPECT_EQ(x, 12); // the desktop places its chooser itself
    EXPECT_EQ(y, 34);
}

TEST_F(PickFileTest, AnInitialNameLongerThanTheBlockIsCut)
{
    const std::string longName = "C:\\" + std::string(300, 'A');
    testkit::AnswerFileDialog(std::nullopt);
    PickFile(owner_, FDS_OPEN_DIALOG, FDS_CENTER, "Pick", longName.c_str());
    // The chooser is asked to preselect the 259 characters that fit.
    EXPECT_EQ(Asked().initial, "/" + std::string(256, 'A'));
}

} // namespace
