// The frame class: its flags, its client, its icon, its background and where
// its WM_CLOSE goes.
#include "PmThread.h"
#include "driver/headless/HeadlessState.h"
#include "pm/Paint.h"
#include "testing/MessageTrace.h"

#include <cstring>
#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;

constexpr PCSZ kClientClass = "FrameTestClient";

// A client that keeps WM_CLOSE to itself.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return msg == WM_CLOSE ? nullptr : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::vector<BYTE> PresParams(ULONG id, LONG value)
{
    std::vector<BYTE> block(16);
    const ULONG entries = 12;
    const ULONG size = 4;
    std::memcpy(block.data(), &entries, 4);
    std::memcpy(block.data() + 4, &id, 4);
    std::memcpy(block.data() + 8, &size, 4);
    std::memcpy(block.data() + 12, &value, 4);
    return block;
}

class FrameTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kClientClass, ClientProc, 0, 0));
    }

    HWND MakeFrame(HWND parent, ULONG flags, LONG cx = 200, LONG cy = 100, ULONG style = 0,
                   PVOID presParams = nullptr, HWND owner = 0)
    {
        return WinCreateWindow(parent, WC_FRAME, "Frame", style, 10, 10, cx, cy, owner, HWND_TOP, 1,
                               &flags, presParams);
    }
    HWND MakeClient(HWND frame)
    {
        return WinCreateWindow(frame, kClientClass, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP,
                               FID_CLIENT, nullptr, nullptr);
    }
    static std::vector<LONG> Place(HWND hwnd)
    {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return {swp.x, swp.y, swp.cx, swp.cy};
    }
};

TEST_F(FrameTest, ClassIsAFrameClass)
{
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_FRAME, &info));
    EXPECT_NE(info.flClassStyle & CS_FRAME, 0u);
    EXPECT_NE(info.pfnWindowProc, nullptr);
}

TEST_F(FrameTest, CreateFlagsComeFromTheControlData)
{
    const ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_ICON;
    const HWND frame = MakeFrame(HWND_OBJECT, flags);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(WinQueryFrameCreateFlags(frame), flags);

    const HWND bare = WinCreateWindow(HWND_OBJECT, WC_FRAME, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 2,
                                      nullptr, nullptr);
    EXPECT_EQ(WinQueryFrameCreateFlags(bare), 0u);
    EXPECT_EQ(WinQueryFrameCreateFlags(MakeWindow()), 0u); // no frame
    WinGetLastError(hab_);
    WinDestroyWindow(bare);
    EXPECT_EQ(WinQueryFrameCreateFlags(bare), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_HWND);
}

TEST_F(FrameTest, TopLevelFrameTellsTheDriverItsFlagsAndIcon)
{
    const HWND owner = MakeFrame(HWND_DESKTOP, FCF_TITLEBAR);
    const ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    const HWND frame = MakeFrame(HWND_DESKTOP, flags, 200, 100, 0, nullptr, owner);
    ASSERT_NE(frame, 0u);
    auto native = platform::driver::headless::Native(frame);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->style.frameFlags, flags);
    EXPECT_EQ(native->style.owner, owner);

    const HPOINTER icon = 0x4711; // the driver only keeps it
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_SETICON, MPFROMLONG(LONG(icon)), nullptr)), TRUE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, nullptr, nullptr)), icon);
    native = platform::driver::headless::Native(frame);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->icon, icon);

    // A frame inside another window keeps its icon to itself.
    const HWND inner = MakeFrame(frame, 0);
    WinSendMsg(inner, WM_SETICON, MPFROMLONG(LONG(icon)), nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(inner, WM_QUERYICON, nullptr, nullptr)), icon);
    EXPECT_FALSE(platform::driver::headless::Native(inner));
    WinDestroyWindow(frame);
    WinDestroyWindow(owner);
}

TEST_F(FrameTest, ClientCoversTheWholeFrame)
{
    const HWND frame = MakeFrame(HWND_OBJECT, 0);
    const HWND client = MakeClient(frame);
    ASSERT_NE(client, 0u);
    struct Step
    {
        const char* what;
        LONG cx, cy;
    };
    for (const Step& step : {Step{"updateframe", 200, 100}, Step{"size", 300, 150},
                             Step{"smaller", 40, 20}, Step{"empty", 0, 0}})
    {
        SCOPED_TRACE(step.what);
        if (std::strcmp(step.what, "updateframe") == 0)
        {
            EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_UPDATEFRAME, nullptr, nullptr)), TRUE);
        }
        else
        {
            WinSetWindowPos(frame, 0, 0, 0, step.cx, step.cy, SWP_SIZE);
        }
        EXPECT_EQ(Place(client), (std::vector<LONG>{0, 0, step.cx, step.cy}));
    }
}

TEST_F(FrameTest, CloseGoesToTheClientOrCancelsTheDialog)
{
    // With a client: the client decides.
    const HWND framed = MakeFrame(HWND_OBJECT, 0);
    const HWND client = MakeClient(framed);
    {
        tracetest::Recording recording;
        WinSendMsg(framed, WM_CLOSE, nullptr, nullptr);
        EXPECT_TRUE(
            tracetest::Matches(tracetest::Only(recording.Take(), {WM_CLOSE}),
                               {{Kind::Sent, framed, WM_CLOSE}, {Kind::Sent, client, WM_CLOSE}}));
    }
    QMSG qmsg{};
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_NOREMOVE));

    // A dialog without client: WM_COMMAND DID_CANCEL.
    const HWND dialog = WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, 300, nullptr);
    ASSERT_NE(dialog, 0u);
    WinSendMsg(dialog, WM_CLOSE, nullptr, nullptr);
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.hwnd, dialog);
    EXPECT_EQ(qmsg.msg, WM_COMMAND);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), DID_CANCEL);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp2), CMDSRC_OTHER);
    // The frame class's own procedure knows the dialog too.
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_FRAME, &info));
    info.pfnWindowProc(dialog, WM_CLOSE, nullptr, nullptr);
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_COMMAND);
    WinDestroyWindow(dialog);

    // A plain frame: the default, which ends the application's loop.
    const HWND plain = MakeFrame(HWND_OBJECT, 0);
    WinSendMsg(plain, WM_CLOSE, nullptr, nullptr);
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
}

TEST_F(FrameTest, PaintsItsBackground)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> presParams; // empty: none
        LONG rgb;
    };
    const Case cases[] = {
        {"system", {}, WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0)},
        {"colour", PresParams(PP_BACKGROUNDCOLOR, 0x102030), 0x102030},
        {"index", PresParams(PP_BACKGROUNDCOLORINDEX, SYSCLR_WINDOW),
         WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> presParams = c.presParams;
        const HWND frame = MakeFrame(HWND_DESKTOP, 0, 40, 30, WS_VISIBLE,
                                     presParams.empty() ? nullptr : presParams.data());
        ASSERT_NE(frame, 0u);
        WinUpdateWindow(frame);
        EXPECT_EQ(pm::BackingPixel(frame, 20, 15), 0xFF000000u | ULONG(c.rgb));
        WinDestroyWindow(frame);
    }
}

} // namespace
