// Window descriptors: loading frames and dialogs from their templates,
// running and destroying them, the descriptor list and the frame procedure.
#include "FrameworkFixture.h"
#include "testing/MessageTrace.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <set>
#include <thread>

namespace
{

using fwtest::FrameworkFixture;
using fwtest::Heard;
using fwtest::Log;
using pmtrace::Kind;

std::vector<HWND> ChildrenOf(HWND hwnd)
{
    std::vector<HWND> children;
    for (HWND child = WinQueryWindow(hwnd, QW_TOP); child != 0;
         child = WinQueryWindow(child, QW_NEXT))
    {
        children.push_back(child);
    }
    return children;
}

std::vector<tracetest::Step> OnlyWindows(const std::vector<tracetest::Step>& steps,
                                         std::set<HWND> windows)
{
    std::vector<tracetest::Step> kept;
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(kept),
                 [&](const tracetest::Step& step) { return windows.count(step.hwnd) != 0; });
    return kept;
}

class WindowDescTest : public FrameworkFixture
{
};

// The messages of the help choice among what the windows heard.
std::vector<Heard> HelpChoice()
{
    std::vector<Heard> heard;
    std::copy_if(Log().begin(), Log().end(), std::back_inserter(heard),
                 [](const Heard& h)
                 { return h.msg == HM_SET_ACTIVE_WINDOW || h.msg == WM_GUISELECTHELP; });
    return heard;
}

// ---- loading ---------------------------------------------------------------

TEST_F(WindowDescTest, InitFillsTheDescriptorBeforeLoading)
{
    WindowDesc desc;
    EXPECT_STREQ(desc.typeName, "");
    EXPECT_EQ(desc.hwnd, 0u);
    InitWindowDesc(desc, fwtest::kFrameId, "Frame", fwtest::DialogProc, 0);
    EXPECT_STREQ(desc.typeName, "Frame");
    EXPECT_EQ(desc.id, fwtest::kFrameId);
    EXPECT_EQ(desc.parent, HWND_DESKTOP);
    EXPECT_EQ(desc.proc, fwtest::DialogProc);
    EXPECT_EQ(desc.module, 0u);
    EXPECT_EQ(desc.client, 0u);
    // At most 23 characters of a name are kept.
    InitWindowDesc(desc, 1, "0123456789012345678901234567", nullptr, 0);
    EXPECT_STREQ(desc.typeName, "01234567890123456789012");
}

struct LoadCase
{
    const char* typeName;
    USHORT id;
    bool firstTabItemFocused;
};

TEST_F(WindowDescTest, LoadAndRunInOrderForEachTypeName)
{
    for (const LoadCase& c :
         {LoadCase{"Frame", fwtest::kFrameId, true}, LoadCase{"Dialog", fwtest::kDialogId, true},
          LoadCase{"Page", fwtest::kDialogId, false}})
    {
        SCOPED_TRACE(c.typeName);
        WindowDesc desc;
        InitWindowDesc(desc, c.id, c.typeName, fwtest::DialogProc, 0);
        Log().clear();
        tracetest::Recording recording;
        ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
        const HWND frame = desc.hwnd;
        const bool isFrame = std::string(c.typeName) == "Frame";
        const HWND client = isFrame ? WinWindowFromID(frame, FID_CLIENT) : frame;
        EXPECT_EQ(desc.client, client);
        EXPECT_FALSE(WinIsWindowVisible(frame));
        const HWND first = WinWindowFromID(client, isFrame ? 502 : 512);
        EXPECT_EQ(WinQueryWindowULong(frame, QWL_HWNDFOCUSSAVE),
                  c.firstTabItemFocused ? first : 0u);
        // What happened up to the start of the modal loop.
        std::vector<pmtrace::Entry> entries;
        dialogAnswer_ = [&](HWND dialog)
        {
            entries = recording.Take();
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        };
        EXPECT_EQ(RunWindow(desc), DID_OK);
        const auto steps = OnlyWindows(
            tracetest::Only(entries, {WM_CREATE, WM_INITDLG, WM_GUIWINDOWLOADED, WM_SETFOCUS}),
            {frame, client, first});
        std::vector<tracetest::Step> expected = {{Kind::Sent, frame, WM_CREATE}};
        if (isFrame)
        {
            expected.push_back({Kind::Sent, client, WM_CREATE});
        }
        expected.push_back({Kind::Sent, first, WM_CREATE});
        expected.push_back({Kind::Sent, frame, WM_INITDLG});
        expected.push_back({Kind::Sent, client, WM_GUIWINDOWLOADED});
        // The activation focuses the window itself; then the first tab item
        // gets the focus, where the load left it.
        expected.push_back({Kind::Sent, frame, WM_SETFOCUS});
        if (c.firstTabItemFocused)
        {
            expected.push_back({Kind::Sent, frame, WM_SETFOCUS});
            expected.push_back({Kind::Sent, first, WM_SETFOCUS});
        }
        EXPECT_TRUE(tracetest::Matches(steps, expected));
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().hwnd, c.firstTabItemFocused ? first : frame);
        EXPECT_EQ(steps.back().mp2, MPFROMLONG(TRUE)); // it got the focus
        // WM_INITDLG carried the descriptor (a "Frame" has the default
        // dialog procedure, so it reaches no procedure of the test).
        const auto init = std::find_if(Log().begin(), Log().end(),
                                       [](const Heard& heard) { return heard.msg == WM_INITDLG; });
        if (isFrame)
        {
            EXPECT_EQ(init, Log().end());
        }
        else
        {
            ASSERT_NE(init, Log().end());
            EXPECT_EQ(init->mp2, &desc);
        }
        EXPECT_EQ(DestroyLoadedWindow(desc), 1);
        EXPECT_EQ(desc.hwnd, 0u);
        EXPECT_EQ(desc.client, 0u);
        EXPECT_FALSE(WinIsWindow(hab_, frame));
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WindowDescTest, FrameClientOwnsItsControlsWhileDialogControlsKeepTheirOwner)
{
    WindowDesc frame;
    InitWindowDesc(frame, fwtest::kFrameId, "Frame", nullptr, 0);
    ASSERT_EQ(LoadWindow(frame, NullDesc), 1);
    ASSERT_NE(frame.client, frame.hwnd);
    const std::vector<HWND> controls = ChildrenOf(frame.client);
    ASSERT_EQ(controls.size(), 6u);
    for (HWND control : controls)
    {
        EXPECT_EQ(WinQueryWindow(control, QW_OWNER), frame.client);
    }
    WindowDesc dialog;
    InitWindowDesc(dialog, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(dialog, frame), 1);
    EXPECT_EQ(WinQueryWindow(dialog.hwnd, QW_OWNER), frame.client);
    for (HWND control : ChildrenOf(dialog.hwnd))
    {
        EXPECT_EQ(WinQueryWindow(control, QW_OWNER), dialog.hwnd);
    }
    DestroyLoadedWindow(dialog);
    DestroyLoadedWindow(frame);
}

TEST_F(WindowDescTest, WindowWithoutTabItemsSavesItsClientForTheFocus)
{
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kPlainId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
    EXPECT_EQ(WinQueryWindowULong(desc.hwnd, QWL_HWNDFOCUSSAVE), desc.hwnd);
    DestroyLoadedWindow(desc);
}

TEST_F(WindowDescTest, WaitingQuitRefusesTheLoadSilently)
{
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
    const std::vector<HWND> before = ChildrenOf(HWND_DESKTOP);
    ASSERT_TRUE(WinPostMsg(0, WM_QUIT, nullptr, nullptr));
    EXPECT_EQ(LoadWindow(desc, NullDesc), 0);
    EXPECT_EQ(RunDialog(desc, NullDesc), -1);
    EXPECT_EQ(desc.hwnd, 0u);
    EXPECT_EQ(ChildrenOf(HWND_DESKTOP), before);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(Boxes().empty());
    // The WM_QUIT is still there.
    QMSG qmsg{};
    EXPECT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(LoadWindow(desc, NullDesc), 1);
    DestroyLoadedWindow(desc);
}

TEST_F(WindowDescTest, MissingResourceShowsOneLoadFailedBox)
{
    WindowDesc desc;
    InitWindowDesc(desc, 999, "Dialog", fwtest::DialogProc, 0);
    EXPECT_EQ(RunDialog(desc, NullDesc), -1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(BoxesWith("Window load failed"), 1);
    EXPECT_EQ(BoxesWith("SubCode: 00001010"), 1); // PMERR_RESOURCE_NOT_FOUND
    EXPECT_EQ(BoxesWith("Runtime Error"), 1);
    EXPECT_EQ(desc.hwnd, 0u);
}

TEST_F(WindowDescTest, DismissedWindowRunsAgain)
{
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
    dialogAnswer_ = [&desc](HWND) { EXPECT_EQ(DismissWindow(desc, 5), 1); };
    EXPECT_EQ(RunWindow(desc), 5);
    EXPECT_NE(WinQueryWindowUShort(desc.hwnd, QWS_FLAGS) & FF_DLGDISMISSED, 0);
    // The same window once more, then a new load of it.
    dialogAnswer_ = [&desc](HWND) { DismissWindow(desc, -2); };
    EXPECT_EQ(RunWindow(desc), -2);
    EXPECT_EQ(DestroyLoadedWindow(desc), 1);
    ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
    dialogAnswer_ = [&desc](HWND) { DismissWindow(desc, 7); };
    EXPECT_EQ(RunWindow(desc), 7);
    EXPECT_EQ(DestroyLoadedWindow(desc), 1);
    // RunDialog does all three and answers what the window was dismissed with.
    dialogAnswer_ = [&desc](HWND) { DismissWindow(desc, 9); };
    EXPECT_EQ(RunDialog(desc, NullDesc), 9);
    EXPECT_EQ(desc.hwnd, 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WindowDescTest, OperationsWithoutWindowShowWindowNotCreated)
{
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
    LONG x = 1, y = 1, cx = 1, cy = 1;
    const std::vector<std::pair<const char*, std::function<int()>>> operations = {
        {"RunWindow", [&] { return int(RunWindow(desc)); }},
        {"DestroyLoadedWindow", [&] { return DestroyLoadedWindow(desc); }},
        {"DismissWindow", [&] { return DismissWindow(desc, 1); }},
        {"ActivateWindow", [&] { return ActivateWindow(desc); }},
        {"FocusWindow", [&] { return FocusWindow(desc); }},
        {"QueryClientRect", [&] { return QueryClientRect(desc, x, y, cx, cy); }},
    };
    for (const auto& [name, operation] : operations)
    {
        SCOPED_TRACE(name);
        ForgetBoxes();
        EXPECT_EQ(operation(), 0);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(BoxesWith("Window not created"), 1);
        EXPECT_EQ(BoxesWith("ErrCode: 00000004"), 1);
    }
}

TEST_F(WindowDescTest, WindowOperationsOnALoadedWindow)
{
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
    EXPECT_EQ(ActivateWindow(desc), 1);
    EXPECT_TRUE(WinIsWindowVisible(desc.hwnd));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), desc.hwnd);
    EXPECT_EQ(FocusWindow(desc), 1);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), desc.hwnd);
    LONG x = -1, y = -1, cx = -1, cy = -1;
    EXPECT_EQ(QueryClientRect(desc, x, y, cx, cy), 1);
    SWP swp{};
    WinQueryWindowPos(desc.hwnd, &swp);
    EXPECT_EQ((std::vector<LONG>{x, y, cx, cy}), (std::vector<LONG>{0, 0, swp.cx, swp.cy}));
    DestroyLoadedWindow(desc);
    EXPECT_TRUE(Boxes().empty());
}

// Another thread's top-level window that the loaded window owns outlives it.
TEST_F(WindowDescTest, DestroyLetsGoOfWindowsOfOtherThreads)
{
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kFrameId, "Frame", nullptr, 0);
    ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
    const HWND sameThread = WinCreateWindow(HWND_DESKTOP, fwtest::kRecorderClass, "", 0, 0, 0, 10,
                                            10, desc.client, HWND_TOP, 0, nullptr, nullptr);
    HWND foreign = 0;
    std::promise<void> destroyed;
    std::promise<HWND> made;
    std::thread other(
        [&]()
        {
            const HAB hab = WinInitialize(0);
            const HMQ hmq = WinCreateMsgQueue(hab, 32);
            made.set_value(WinCreateWindow(HWND_DESKTOP, fwtest::kRecorderClass, "", 0, 0, 0, 10,
                                           10, desc.hwnd, HWND_TOP, 0, nullptr, nullptr));
            destroyed.get_future().wait();
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
    foreign = made.get_future().get();
    ASSERT_NE(foreign, 0u);
    EXPECT_EQ(DestroyLoadedWindow(desc), 1);
    EXPECT_TRUE(WinIsWindow(hab_, foreign));
    EXPECT_EQ(WinQueryWindow(foreign, QW_OWNER), 0u);
    EXPECT_FALSE(WinIsWindow(hab_, sameThread));
    destroyed.set_value();
    other.join();
}

// ---- the descriptor list ---------------------------------------------------

TEST_F(WindowDescTest, TheListFollowsTheDescriptorsLife)
{
    const HWND window = MakeRecorder();
    {
        WindowDesc desc;
        desc.hwnd = window;
        ASSERT_NE(FindDescByWindow(window), nullptr);
        EXPECT_EQ(FindDescByWindow(window)->desc, &desc);
        EXPECT_EQ(FindDescByWindow(window)->focus, 0u);
        // A copy is listed of its own; assignment copies the fields only.
        auto copy = std::make_unique<WindowDesc>(desc);
        EXPECT_EQ(copy->hwnd, window);
        WindowDesc assigned;
        assigned = DesktopDesc;
        EXPECT_STREQ(assigned.typeName, "Desktop");
        copy.reset();
        ASSERT_NE(FindDescByWindow(window), nullptr);
        EXPECT_EQ(FindDescByWindow(window)->desc, &desc);
    }
    EXPECT_EQ(FindDescByWindow(window), nullptr);
    WinDestroyWindow(window);
}

TEST_F(WindowDescTest, EndedThreadsDescriptorsAreDropped)
{
    const HWND mine = MakeRecorder();
    const HWND theirs = MakeRecorder();
    WindowDesc kept;
    kept.hwnd = mine;
    std::unique_ptr<WindowDesc> left;
    std::unique_ptr<WindowDesc> other;
    std::thread thread(
        [&]()
        {
            left = std::make_unique<WindowDesc>();
            left->hwnd = theirs;
            other = std::make_unique<WindowDesc>();
            other->hwnd = theirs;
            DropThreadDescs();
        });
    thread.join();
    EXPECT_EQ(FindDescByWindow(theirs), nullptr);
    ASSERT_NE(FindDescByWindow(mine), nullptr);
    EXPECT_EQ(FindDescByWindow(mine)->desc, &kept);
    // The dropped descriptors can still go.
    left.reset();
    other.reset();
    EXPECT_NE(FindDescByWindow(mine), nullptr);
    WinDestroyWindow(theirs);
    WinDestroyWindow(mine);
}

TEST_F(WindowDescTest, DeactivationRemembersTheFocusForTheNextActivation)
{
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
    ActivateWindow(desc);
    const HWND second = WinWindowFromID(desc.hwnd, 515);
    WinSetFocus(HWND_DESKTOP, second);
    const HWND elsewhere = WinCreateWindow(HWND_DESKTOP, fwtest::kRecorderClass, "", WS_VISIBLE, 0,
                                           0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
    WinSetActiveWindow(HWND_DESKTOP, elsewhere);
    ASSERT_NE(FindDescByWindow(desc.hwnd), nullptr);
    EXPECT_EQ(FindDescByWindow(desc.hwnd)->focus, second);
    WinSetActiveWindow(HWND_DESKTOP, desc.hwnd);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), second);
    WinDestroyWindow(elsewhere);
    DestroyLoadedWindow(desc);
}

// ---- the frame procedure ---------------------------------------------------

TEST_F(WindowDescTest, ActivationAsksTheWindowForItsHelpLibrary)
{
    Application& app = *GetApplication();
    const HWND instance = MakeRecorder();
    app.HelpInstance = instance;
    std::strcpy(app.DefaultHelpLibrary, "DEFAULT.HLP");
    std::strcpy(app.RequestedHelpLibrary, "OTHER.HLP");

    struct Case
    {
        LONG answer;
        const char* requested;
    };
    // Either way nothing is written to standard output.
    for (const Case& c : {Case{0, "DEFAULT.HLP"}, Case{1, "OTHER.HLP"}})
    {
        SCOPED_TRACE(c.answer);
        std::strcpy(app.RequestedHelpLibrary, "OTHER.HLP");
        fwtest::Answer() = MRFROMLONG(c.answer);
        WindowDesc desc;
        InitWindowDesc(desc, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
        ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
        Log().clear();
        testing::internal::CaptureStdout();
        ActivateWindow(desc);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_STREQ(app.RequestedHelpLibrary, c.requested);
        const std::vector<Heard> expected = {
            {instance, HM_SET_ACTIVE_WINDOW, MPFROMHWND(desc.hwnd), MPFROMHWND(desc.hwnd)},
            {desc.hwnd, WM_GUISELECTHELP, nullptr, nullptr},
        };
        EXPECT_EQ(HelpChoice(), expected);
        // Deactivation leaves no active window with the help instance.
        Log().clear();
        const HWND elsewhere = WinCreateWindow(HWND_DESKTOP, fwtest::kControlClass, "", WS_VISIBLE,
                                               0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
        WinSetActiveWindow(HWND_DESKTOP, elsewhere);
        EXPECT_EQ(HelpChoice(),
                  (std::vector<Heard>{{instance, HM_SET_ACTIVE_WINDOW, nullptr, nullptr}}));
        WinDestroyWindow(elsewhere);
        // Opening a menu asks the same.
        std::strcpy(app.RequestedHelpLibrary, "OTHER.HLP");
        Log().clear();
        testing::internal::CaptureStdout();
        WinSendMsg(desc.hwnd, WM_INITMENU, nullptr, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_STREQ(app.RequestedHelpLibrary, c.requested);
        EXPECT_EQ(HelpChoice(), expected);
        DestroyLoadedWindow(desc);
    }
    // Without a help instance nothing is asked.
    app.HelpInstance = 0;
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
    Log().clear();
    testing::internal::CaptureStdout();
    ActivateWindow(desc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(HelpChoice().empty());
    DestroyLoadedWindow(desc);
    WinDestroyWindow(instance);
}

TEST_F(WindowDescTest, FrameProcedureAnswersForTheFrame)
{
    Application& app = *GetApplication();
    WindowDesc desc;
    InitWindowDesc(desc, fwtest::kFrameId, "Frame", nullptr, 0);
    ASSERT_EQ(LoadWindow(desc, NullDesc), 1);
    const HWND frame = desc.hwnd;
    app.HelpInstance = 0x12345;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYHELPINFO, nullptr, nullptr)), 0x12345u);
    app.HelpInstance = 0;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_GUIDATAINDEX, nullptr, nullptr)), 131071u);
    EXPECT_EQ(GetDataIndex(frame), 65535);
    const MPARAM proposed = MPFROMLONG(77);
    for (USHORT id : {FID_SYSMENU, FID_TITLEBAR, FID_MINMAX, fwtest::kFrameId})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(WinSendMsg(frame, WM_CONTROLPOINTER, MPFROMSHORT(id), proposed), proposed);
    }
    // Shown and hidden with the frame, the client hears of it.
    tracetest::Recording recording(desc.client);
    WinShowWindow(frame, TRUE);
    WinShowWindow(frame, FALSE);
    const auto shows = tracetest::Only(recording.Take(), {WM_SHOW});
    const std::vector<tracetest::Step> expected = {
        {Kind::Sent, desc.client, WM_SHOW, MPFROMSHORT(TRUE)},
        {Kind::Sent, desc.client, WM_SHOW, MPFROMSHORT(FALSE)},
    };
    EXPECT_TRUE(tracetest::Matches(shows, expected));
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0].mp1, MPFROMSHORT(TRUE));
    EXPECT_EQ(shows[1].mp1, MPFROMSHORT(FALSE));
    EXPECT_NE(FrameRecordOf(frame), nullptr);
    EXPECT_EQ(FrameRecordOf(desc.client), nullptr);
    DestroyLoadedWindow(desc);
}

} // namespace
