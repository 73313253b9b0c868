// The start-up: the paths of the Application, and the whole program on the
// headless driver, from the start to the exit code.
#include "ShellFixture.h"
#include "framework/WindowDesc.h"
#include "platform/prf.h"
#include "pm/WindowManager.h"
#include "shell/Status.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using shelltest::ScopedEnv;

std::filesystem::path ExecutableDirectory()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// ---- paths -----------------------------------------------------------------

struct PathCase
{
    std::string modulePath;
    std::string messageFile;
};

TEST(StartupPaths, MessageFileLiesInTheProgramsDirectory)
{
    const std::string longest(241, 'L'); // with "\Tandrel13.msg" just 255 characters
    const std::string tooLong(242, 'L');
    const PathCase cases[] = {
        {"C:\\TANDREL\\TANDREL", "C:\\TANDREL\\Tandrel13.msg"},
        {"C:\\TANDREL", "C:\\Tandrel13.msg"},
        {"C:\\A B\\C.D\\tandrel", "C:\\A B\\C.D\\Tandrel13.msg"},
        // Without a backslash nothing is cut: the whole path is the directory.
        {"TANDREL", "TANDREL\\Tandrel13.msg"},
        {"", "\\Tandrel13.msg"},
        {longest + "\\tandrel", longest + "\\Tandrel13.msg"},
        // A path that does not fit leaves the bare name, which the message
        // lookup finds beside the program.
        {tooLong + "\\tandrel", "Tandrel13.msg"},
        {"C:\\" + std::string(600, 'x') + "\\tandrel", "Tandrel13.msg"},
    };
    Application& application = *GetApplication();
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.modulePath);
        application.HelpInstance = 11;
        application.HelpWindow = 12;
        application.ExitCode = 13;
        application.RequestedHelpModule = 14;
        std::strcpy(application.CurrentMessageFile, "stale");
        SetUpPathsFrom(c.modulePath.c_str(), "Tandrel13", "Tandrel");
        EXPECT_EQ(application.DefaultMessageFile, c.messageFile);
        EXPECT_EQ(application.CurrentMessageFile, c.messageFile);
        EXPECT_STREQ(application.DefaultHelpLibrary, "Tandrel13.hlp");
        EXPECT_STREQ(application.CurrentHelpLibrary, "Tandrel13.hlp");
        EXPECT_STREQ(application.RequestedHelpLibrary, "Tandrel13.hlp");
        EXPECT_EQ(application.RequestedHelpModule, 0u);
        EXPECT_STREQ(application.Title, "Tandrel");
        EXPECT_EQ(application.HelpInstance, 0u);
        EXPECT_EQ(application.HelpWindow, 0u);
        EXPECT_EQ(application.ExitCode, 0);
    }
}

// The program's directory mapped as drive U:.
class ProgramDriveTest : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        WriteDriveFile("T: " + Native("") + "\nU: " + ExecutableDirectory().string() + "\n");
    }
};

TEST_F(ProgramDriveTest, PathsComeFromTheRunningProgram)
{
    SetUpPaths("Tandrel13", "Tandrel");
    const Application& application = *GetApplication();
    EXPECT_EQ(application.ProcessId, PID(getpid()));
    EXPECT_EQ(QueryModulePath(),
              "U:\\" + std::filesystem::read_symlink("/proc/self/exe").filename().string());
    EXPECT_STREQ(application.DefaultMessageFile, "U:\\Tandrel13.msg");

    // The program's own message file lies there.
    const HAB hab = WinInitialize(0);
    GetApplication()->AnchorBlock = hab;
    MessageRef reference;
    MakeMessageRef(reference, 5, 0x4014);
    const String text = GetMessageText(reference);
    EXPECT_STREQ(text.Text(), "Open the selected files with their default applications?");
    WinTerminate(hab);
}

// A program deep in the tree: its module path is longer than any fixed
// buffer, and the message file's path would not fit its field.
TEST_F(ProgramDriveTest, ProgramInALongDirectoryStillFindsItsMessages)
{
    std::string relative;
    for (int i = 0; i < 4; ++i)
    {
        relative += std::string(90, char('a' + i)) + "/";
    }
    const std::filesystem::path directory = Make(relative);
    const std::filesystem::path probe = directory / "probe";
    std::filesystem::copy_file(TANDREL_SHELL_PROBE, probe);
    std::filesystem::copy_file(ExecutableDirectory() / "Tandrel13.msg",
                               directory / "Tandrel13.msg");
    // The probe reads the drive map from its own configuration folder.
    const std::filesystem::path probeConfig =
        std::filesystem::path(ConfigDirectory()).parent_path() / "probe";
    std::filesystem::create_directories(probeConfig);
    std::filesystem::copy_file(ConfigDirectory() + "/drives", probeConfig / "drives");

    const std::string output = (Base() / "probe.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string program = probe.string();
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream in(output);
    std::string modulePath, messageFile, message;
    std::getline(in, modulePath);
    std::getline(in, messageFile);
    std::getline(in, message);
    std::string expected = "T:\\" + relative + "probe";
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(modulePath, expected);
    EXPECT_GT(modulePath.size(), 260u);
    EXPECT_EQ(messageFile, "Tandrel13.msg");
    EXPECT_EQ(message, "Open the selected files with their default applications?");
}

// ---- the program on the headless driver ------------------------------------

// A notebook control that cannot be created, put in the place of the
// window system's own: dialog 3000 fails to load.
MRESULT BrokenNotebook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE)
    {
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// What the test saw of the main frame while its modal loop ran.
struct SeenFrame
{
    HWND frame = 0;
    bool visible = false;
    std::string title;
    std::string switchEntry;
    std::string clientClass;
    bool hasNotebook = false;
    HWND helpWindow = 0;
    HWND helpInstance = 0;
};

class ProgramTest : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        testkit::AnswerMessageBoxes(
            [this](const testkit::MessageBoxShown& box)
            {
                std::lock_guard lock(mutex_);
                boxes_.push_back(box.text);
                return MBID_OK;
            });
        testkit::AnswerModal([this](HWND window, ULONG msgf) { Answer(window, msgf); });
    }
    void TearDown() override
    {
        testkit::ClearAnswers();
        DriveFixture::TearDown();
    }

    // The program on a thread of its own, as its entry point runs it; with a
    // baseNotebook, that procedure stands in for the system's notebook.
    int Run(PFNWP baseNotebook = nullptr)
    {
        int exitCode = -1;
        std::thread program(
            [&]()
            {
                const HAB hab = WinInitialize(0);
                CLASSINFO system{};
                ASSERT_TRUE(WinQueryClassInfo(hab, WC_NOTEBOOK, &system));
                if (baseNotebook != nullptr)
                {
                    pm::RegisterSystemClass(WC_NOTEBOOK, baseNotebook, system.flClassStyle,
                                            system.cbWindowData);
                }
                char name[] = "tandrel";
                char* argv[] = {name, nullptr};
                exitCode = RunApplication(1, argv);
                pm::RegisterSystemClass(WC_NOTEBOOK, system.pfnWindowProc, system.flClassStyle,
                                        system.cbWindowData);
            });
        program.join();
        return exitCode;
    }

    void Answer(HWND window, ULONG msgf)
    {
        if (msgf != MSGF_DIALOGBOX)
        {
            return;
        }
        std::lock_guard lock(mutex_);
        SeenFrame seen;
        seen.frame = window;
        seen.visible = testkit::NativeVisible(window);
        seen.title = testkit::NativeTitle(window).value_or("");
        if (const auto native = testkit::Native(window))
        {
            seen.switchEntry = native->switchEntry;
        }
        const HWND client = WinWindowFromID(window, FID_CLIENT);
        char className[32] = "";
        WinQueryClassName(client, sizeof className, className);
        seen.clientClass = className;
        seen.hasNotebook = WinWindowFromID(client, 3001) != 0;
        seen.helpWindow = GetApplication()->HelpWindow;
        seen.helpInstance = GetApplication()->HelpInstance;
        frames_.push_back(seen);
        if (quitInstead_)
        {
            // The desktop session ends. Should the quit be refused, the
            // window is closed after a while so that the test ends.
            WinPostQueueMsg(GetApplication()->MessageQueue, WM_QUIT, MPVOID, MPVOID);
            fallback_ = std::thread(
                [this, window]()
                {
                    std::unique_lock waiting(mutex_);
                    if (!ended_.wait_for(waiting, std::chrono::seconds(10),
                                         [this] { return done_; }))
                    {
                        closedAfterRefusal_ = true;
                        WinPostMsg(window, WM_CLOSE, MPVOID, MPVOID);
                    }
                });
            return;
        }
        // The user closes the window.
        WinPostMsg(window, WM_CLOSE, MPVOID, MPVOID);
    }

    // Ends the fallback of a quit test.
    void EndFallback()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        if (fallback_.joinable())
        {
            fallback_.join();
        }
    }

    std::mutex mutex_;
    bool quitInstead_ = false;
    std::thread fallback_;
    std::condition_variable ended_;
    bool done_ = false;
    bool closedAfterRefusal_ = false;
    std::vector<std::string> boxes_;
    std::vector<SeenFrame> frames_;
    ScopedEnv noHelpPath_{"HELP", nullptr};
};

TEST_F(ProgramTest, MainFrameLoadsShowsAndEndsWithExitCodeZero)
{
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    ASSERT_EQ(frames_.size(), 1u);
    const SeenFrame& seen = frames_[0];
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.title, "Tandrel 1.3");
    EXPECT_EQ(seen.switchEntry, "Tandrel");
    EXPECT_EQ(seen.clientClass, "FRMMain");
    EXPECT_TRUE(seen.hasNotebook);
    EXPECT_EQ(seen.helpWindow, seen.frame);
    // No help library beside the test program or on HELP: no help, and the
    // program runs on.
    EXPECT_EQ(seen.helpInstance, 0u);
    // The main window is gone with the window system.
    EXPECT_FALSE(testkit::Native(seen.frame).has_value());
}

// A quit request from the system closes the program as its close button
// does: the window's position and the settings are saved.
TEST_F(ProgramTest, QuitFromTheSystemEndsTheProgramWithItsSettingsSaved)
{
    quitInstead_ = true;
    EXPECT_EQ(Run(), 0);
    EndFallback();
    EXPECT_FALSE(closedAfterRefusal_) << "the quit was refused";
    ASSERT_EQ(frames_.size(), 1u);
    EXPECT_FALSE(testkit::Native(frames_[0].frame).has_value());
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    for (PCSZ key : {"DLGMain", "WNDSearch", "ThreadPriority"})
    {
        ULONG size = 0;
        EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Tandrel", key, &size)) << key;
    }
}

TEST_F(ProgramTest, HelpInstanceComesFromTheHelpLibrary)
{
    ScopedEnv helpPath("HELP", TANDREL_HELP_DIR);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(frames_.size(), 1u);
    EXPECT_NE(frames_[0].helpInstance, 0u);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProgramTest, MainWindowThatFailsToLoadIsReportedAndTheProgramEndsWithZero)
{
    EXPECT_EQ(Run(BrokenNotebook), 0);
    EXPECT_TRUE(frames_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Cause: Window load failed."), std::string::npos) << boxes_[0];
    EXPECT_EQ(GetApplication()->HelpWindow, 0u);
}

// With a WM_QUIT waiting, the main window is skipped silently.
TEST_F(ProgramTest, WaitingQuitSkipsTheMainWindow)
{
    int exitCode = -1;
    const std::size_t nativesBefore = platform::driver::headless::NativeWindows().size();
    std::thread program(
        [&]()
        {
            WinInitialize(0);
            SetUpPaths("Tandrel13", "Tandrel");
            ASSERT_TRUE(InitializePM());
            WinPostQueueMsg(GetApplication()->MessageQueue, WM_QUIT, MPVOID, MPVOID);
            exitCode = RunProgram();
        });
    program.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(frames_.empty());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(GetApplication()->HelpWindow, 0u);
    EXPECT_EQ(platform::driver::headless::NativeWindows().size(), nativesBefore);
}

// A thread that already has a queue of its own cannot run the program: it
// is told so, and its queue stays.
TEST_F(ProgramTest, ThreadWithAQueueOfItsOwnCannotRunTheProgram)
{
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 32);
    ASSERT_NE(hmq, 0u);
    char name[] = "tandrel";
    char* argv[] = {name, nullptr};
    EXPECT_NE(RunApplication(1, argv), 0);
    EXPECT_TRUE(WinPostQueueMsg(hmq, WM_NULL, MPVOID, MPVOID));
    EXPECT_TRUE(frames_.empty());
    EXPECT_TRUE(WinDestroyMsgQueue(hmq));
    EXPECT_TRUE(WinTerminate(hab));
}

TEST_F(ProgramTest, ArgumentsAreKept)
{
    char first[] = "tandrel";
    char second[] = "ignored";
    char* argv[] = {first, second, nullptr};
    std::thread program(
        [&]()
        {
            WinInitialize(0);
            RunApplication(2, argv);
        });
    program.join();
    EXPECT_EQ(GetApplication()->ArgCount, 2);
    EXPECT_EQ(GetApplication()->ArgVector, argv);
}

} // namespace
