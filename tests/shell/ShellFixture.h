// The test's thread as the program's window thread: its anchor block and
// queue recorded in the Application, the paths of a program in T:\PROG, a
// drive T: of its own and no HELP directories; and the answers that tests
// give the message boxes.
#pragma once

#include "shell/Application.h"
#include "shell/Startup.h"
#include "support/DriveFixture.h"
#include "testing/TestKit.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace shelltest
{

using SeenBox = testkit::MessageBoxShown;

// An environment variable set or removed for as long as it lives.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
        {
            saved_ = old;
        }
        if (value != nullptr)
        {
            setenv(name, value, 1);
        }
        else
        {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (saved_)
        {
            setenv(name_.c_str(), saved_->c_str(), 1);
        }
        else
        {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Every message box from now on is answered with the button. By default the
// button is clicked, as a user would; boxes of several threads at once are
// answered with a WM_COMMAND posted to each instead, so that no click lands
// on another thread's box.
class BoxAnswers
{
public:
    enum class How
    {
        Click,
        Post,
    };

    explicit BoxAnswers(USHORT button = MBID_OK, How how = How::Click)
    {
        testkit::ForgetMessageBoxes();
        if (how == How::Click)
        {
            testkit::AnswerMessageBoxes([button](const SeenBox&) { return button; });
            return;
        }
        testkit::AnswerModal(
            [button](HWND box, ULONG msgf)
            {
                if (msgf == MSGF_MESSAGEBOX)
                {
                    WinPostMsg(box, WM_COMMAND, MPFROMSHORT(button),
                               MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
                }
            });
    }
    ~BoxAnswers() { testkit::ClearAnswers(); }
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    // The boxes shown since the last call.
    std::vector<SeenBox> Take()
    {
        std::vector<SeenBox> boxes = testkit::MessageBoxesShown();
        testkit::ForgetMessageBoxes();
        return boxes;
    }
};

class ShellFixture : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        hab_ = WinInitialize(0);
        ASSERT_NE(hab_, 0u);
        hmq_ = WinCreateMsgQueue(hab_, 32);
        ASSERT_NE(hmq_, 0u);
        Application& application = *GetApplication();
        application.AnchorBlock = hab_;
        application.MessageQueue = hmq_;
        SetUpPathsFrom("T:\\PROG\\TANDREL", "Tandrel13", "Tandrel");
    }
    void TearDown() override
    {
        testkit::ClearAnswers();
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
        DriveFixture::TearDown();
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    ScopedEnv noHelpPath_{"HELP", nullptr};
};

} // namespace shelltest
