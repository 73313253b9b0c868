// The window thread, window classes and answered message boxes of the
// framework's tests.
#pragma once

#include "framework/FrameworkMessages.h"
#include "framework/WindowDesc.h"
#include "platform/controls.h"
#include "platform/hm.h"
#include "shell/Application.h"
#include "testing/TestKit.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fwtest
{

inline constexpr PCSZ kClientClass = "FwClient";
inline constexpr PCSZ kControlClass = "FwControl";
inline constexpr PCSZ kButtonClass = "FwButton";
inline constexpr PCSZ kRecorderClass = "FwRecorder";

inline constexpr USHORT kFrameId = 500;
inline constexpr USHORT kDialogId = 510;
inline constexpr USHORT kPlainId = 520;

// What the tests' windows heard.
struct Heard
{
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    bool operator==(const Heard&) const = default;
};

inline std::vector<Heard>& Log()
{
    static std::vector<Heard> log;
    return log;
}

inline std::vector<HWND>& Clicks()
{
    static std::vector<HWND> clicks;
    return clicks;
}

// ---- window classes ----------------------------------------------------------

inline std::string TextOf(HWND hwnd)
{
    char text[256] = {};
    WinQueryWindowText(hwnd, sizeof(text), text);
    return text;
}

inline bool MatchesMnemonic(HWND hwnd, USHORT character)
{
    const std::string text = TextOf(hwnd);
    const std::size_t tilde = text.find('~');
    return tilde != std::string::npos && tilde + 1 < text.size() && character < 128 &&
           std::toupper(static_cast<unsigned char>(text[tilde + 1])) == std::toupper(character);
}

// A client: its keys go through HandleDialogKeys, the rest to the framework.
inline MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
    case WM_GUIWINDOWLOADED:
    case WM_COMMAND:
        Log().push_back({hwnd, msg, mp1, mp2});
        break;
    case WM_CHAR:
        if (HandleDialogKeys(hwnd, msg, mp1, mp2) != 0)
        {
            return MRFROMLONG(TRUE);
        }
        break;
    default:
        break;
    }
    return DefaultFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

// A control with the framework's window data and nothing of its own.
inline MRESULT ControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_QUERYDLGCODE)
    {
        return MRFROMLONG(static_cast<LONG>(DLGC_STATIC));
    }
    return BaseFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

// A button as the dialog manager sees one: its kind from its style, a click
// recorded and, for a push button, told to the owner.
inline MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const bool push = (style & BS_TYPEMASK) == BS_PUSHBUTTON;
    switch (msg)
    {
    case WM_QUERYDLGCODE:
    {
        ULONG code = DLGC_BUTTON;
        code |= push ? DLGC_PUSHBUTTON : 0;
        code |= (style & BS_TYPEMASK) == BS_RADIOBUTTON ? DLGC_RADIOBUTTON : 0;
        code |= (style & BS_DEFAULT) != 0 ? DLGC_DEFAULT : 0;
        return MRFROMLONG(static_cast<LONG>(code));
    }
    case WM_MATCHMNEMONIC:
        return MRFROMLONG(MatchesMnemonic(hwnd, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
    case WM_SETFOCUS:
        Log().push_back({hwnd, msg, mp1, mp2});
        break;
    case BM_CLICK:
        Clicks().push_back(hwnd);
        if (push)
        {
            WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND,
                       MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        }
        return nullptr;
    default:
        break;
    }
    return BaseFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

// Records what it hears and answers mp1 of WM_GUIQUERYQUIT and
// WM_GUISELECTHELP from Answer().
inline MRESULT& Answer()
{
    static MRESULT answer = nullptr;
    return answer;
}

inline MRESULT RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg >= WM_USER || (msg >= HM_MSG_BASE && msg <= HM_ERROR))
    {
        Log().push_back({hwnd, msg, mp1, mp2});
    }
    if (msg == WM_GUIQUERYQUIT || msg == WM_GUISELECTHELP)
    {
        return Answer();
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// ---- the test's thread as the program's window thread --------------------

class FrameworkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hab_ = WinInitialize(0);
        ASSERT_NE(hab_, 0u);
        hmq_ = WinCreateMsgQueue(hab_, 32);
        ASSERT_NE(hmq_, 0u);
        ASSERT_TRUE(WinRegisterClass(hab_, kClientClass, ClientProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, kControlClass, ControlProc, 0, kFrameworkDataSize));
        ASSERT_TRUE(WinRegisterClass(hab_, kButtonClass, ButtonProc, 0, kFrameworkDataSize));
        ASSERT_TRUE(WinRegisterClass(hab_, kRecorderClass, RecorderProc, 0, 0));
        saved_ = *GetApplication();
        Application& app = *GetApplication();
        app.AnchorBlock = hab_;
        app.MessageQueue = hmq_;
        TIB* tib = nullptr;
        PIB* pib = nullptr;
        ASSERT_EQ(DosGetInfoBlocks(&tib, &pib), NO_ERROR);
        app.ProcessId = pib->pib_ulpid;
        app.HelpInstance = 0;
        app.HelpWindow = 0;
        DesktopDesc.hwnd = DesktopDesc.client = WinQueryDesktopWindow(hab_, 0);
        ObjectDesc.hwnd = ObjectDesc.client = WinQueryObjectWindow(HWND_DESKTOP);
        Log().clear();
        Clicks().clear();
        Answer() = nullptr;
        testkit::ForgetMessageBoxes();
        testkit::AnswerMessageBoxes([](const testkit::MessageBoxShown&) { return MBID_OK; });
        testkit::AnswerModal([this](HWND hwnd, ULONG msgf) { AnswerLoop(hwnd, msgf); });
    }
    void TearDown() override
    {
        testkit::ClearAnswers();
        testkit::AnswerMessageBoxes(nullptr);
        *GetApplication() = saved_;
        ResetNotificationDepth();
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }

    // Dialogs get what the test says; message boxes are answered OK.
    void AnswerLoop(HWND hwnd, ULONG msgf)
    {
        if (msgf != MSGF_MESSAGEBOX && dialogAnswer_)
        {
            dialogAnswer_(hwnd);
        }
    }

    static std::vector<testkit::MessageBoxShown> Boxes() { return testkit::MessageBoxesShown(); }
    static void ForgetBoxes() { testkit::ForgetMessageBoxes(); }

    // How many boxes showed the text in their caption or text.
    static int BoxesWith(const std::string& text)
    {
        int count = 0;
        for (const testkit::MessageBoxShown& box : Boxes())
        {
            count += (box.text + "\n" + box.caption).find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    HWND MakeRecorder(HWND parent = HWND_OBJECT)
    {
        return WinCreateWindow(parent, kRecorderClass, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr,
                               nullptr);
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    Application saved_{};
    std::function<void(HWND dialog)> dialogAnswer_;
};

inline MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_INITDLG:
    case WM_GUIWINDOWLOADED:
        Log().push_back({hwnd, msg, mp1, mp2});
        break;
    case WM_GUISELECTHELP:
        Log().push_back({hwnd, msg, mp1, mp2});
        return Answer();
    default:
        break;
    }
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

} // namespace fwtest
