// Window classes, creation and destruction, the tree, window words and text,
// and what every call does with a handle that names no window.
#include "PmThread.h"
#include "testing/MessageTrace.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace pmtest;
using pmtrace::Kind;
using tracetest::Only;

namespace
{

// The tests call the window functions directly on handles made by MakeWindow or WinCreateWindow,
// and pair calls that must work with calls that must be refused. Three window procedures tell the
// cases apart: EchoProc answers WM_ADDONE, OtherProc leaves everything to the default, and
// RefusingProc stops a creation and leaves what it saw in gCreate. Where the order of messages
// matters, a Recording is opened after the setup and its steps are filtered by message before they
// are compared. The anchor block hab_ and the queue handle hmq_ come from the fixture.
class WindowsTest : public PmFixture
{
};

// ---- classes ---------------------------------------------------------------

MRESULT OtherProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Having no answer of its own to WM_ADDONE is what lets the subclassing test tell this
    // procedure from EchoProc.
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowsTest, ClassInfoGivesWhatWasRegistered)
{
    // Two style bits and a size of 24 are all non-zero, so the comparisons below can't pass on the
    // zeroed CLASSINFO.
    ASSERT_TRUE(WinRegisterClass(hab_, "PmTestInfo", OtherProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 24));
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, "PmTestInfo", &info));
    EXPECT_EQ(info.flClassStyle, CS_SIZEREDRAW | CS_MOVENOTIFY);
    EXPECT_EQ(info.pfnWindowProc, &OtherProc);
    EXPECT_EQ(info.cbWindowData, 24u);
    // The refusals come one at a time: an unknown name, no place for the answer, no procedure, and
    // no anchor block.
    EXPECT_FALSE(WinQueryClassInfo(hab_, "PmTestNoSuchClass", &info));
    EXPECT_FALSE(WinQueryClassInfo(hab_, "PmTestInfo", nullptr));
    EXPECT_FALSE(WinRegisterClass(hab_, "PmTestNull", nullptr, 0, 0));
    EXPECT_FALSE(WinRegisterClass(0, "PmTestNoAnchor", OtherProc, 0, 0));
}

TEST_F(WindowsTest, SystemClassNamesAreForTheWindowSystem)
{
    // A leading # is refused to WinRegisterClass. The same name goes through
    // pm::RegisterSystemClass, and the ordinary query then finds it.
    EXPECT_FALSE(WinRegisterClass(hab_, "#PmTest", OtherProc, 0, 0));
    ASSERT_TRUE(pm::RegisterSystemClass("#PmTest", OtherProc, CS_PUBLIC, 8));
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, "#PmTest", &info));
    EXPECT_EQ(info.cbWindowData, 8u);
    // A superclass built from it, as the framework builds its control classes.
    ASSERT_TRUE(WinRegisterClass(hab_, "PmTestSuper", EchoProc, info.flClassStyle & ~CS_PUBLIC,
                                 info.cbWindowData + 16));
    const HWND hwnd = MakeWindow(HWND_OBJECT, 0, "PmTestSuper");
    char name[16];
    // The returned length leaves out the terminating zero: "PmTestSuper" has 11 characters and
    // takes 12 of the 16 bytes.
    EXPECT_EQ(WinQueryClassName(hwnd, sizeof name, name), 11);
    EXPECT_STREQ(name, "PmTestSuper");
    // The superclass has 8 + 16 = 24 bytes of window words. A ULONG at 20 ends exactly at 24 and
    // fits; one at 21 would end at 25.
    EXPECT_TRUE(WinSetWindowULong(hwnd, 20, 1));
    EXPECT_FALSE(WinSetWindowULong(hwnd, 21, 1));
}

// ---- creation --------------------------------------------------------------

struct CreateSeen
{
    // The first message parameter just as it came, kept apart so that it can be compared with
    // pCtlData of the structure.
    PVOID mp1 = nullptr;
    CREATESTRUCT create{};
    // Copies of the two strings. The structure above is copied too, but its pointers still lead to
    // memory this record doesn't own, so the texts are compared through these.
    std::string text;
    std::string cls;
};
// A window procedure is a plain function and can't capture a test's locals, so its findings go
// through this global. It isn't reset between tests; the test of the window words uses nothing but
// its address.
CreateSeen gCreate;

// Handles WM_CREATE only. It doesn't pass that message on, so the answer below decides alone
// whether the window comes into being.
MRESULT RefusingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE)
    {
        gCreate.mp1 = mp1;
        gCreate.create = *static_cast<CREATESTRUCT*>(mp2);
        // Text and class must both be given when a window of this class is created, since a
        // std::string can't be assigned from a null pointer.
        gCreate.text = gCreate.create.pszText;
        gCreate.cls = gCreate.create.pszClass;
        // TRUE in answer to WM_CREATE means that creation is to stop; it isn't a sign of success.
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowsTest, CreateFailureInWmCreateDestroysTheWindow)
{
    ASSERT_TRUE(WinRegisterClass(hab_, "PmTestRefuse", RefusingProc, 0, 0));
    const HWND owner = MakeWindow();
    // Only the address counts: it must arrive unchanged both as mp1 and as pCtlData.
    int controlData = 5;
    // Opened after the owner exists, so that the owner's own WM_CREATE isn't among the two steps
    // counted below.
    tracetest::Recording recording;
    const HWND hwnd = WinCreateWindow(HWND_DESKTOP, "PmTestRefuse", "title", 0, 1, 2, 3, 4, owner,
                                      HWND_TOP, 77, &controlData, nullptr);
    EXPECT_EQ(hwnd, 0u);
    EXPECT_EQ(gCreate.mp1, &controlData);
    EXPECT_EQ(gCreate.create.pCtlData, &controlData);
    EXPECT_EQ(gCreate.create.id, 77u);
    // Place and size were passed as 1, 2, 3, 4, all different, so fields that changed places would
    // show here.
    EXPECT_EQ(gCreate.create.x, 1);
    EXPECT_EQ(gCreate.create.cy, 4);
    EXPECT_EQ(gCreate.create.hwndOwner, owner);
    // HWND_DESKTOP was passed, but the structure carries the handle of the real desktop window, so
    // the comparison needs that handle.
    EXPECT_EQ(gCreate.create.hwndParent, WinQueryDesktopWindow(hab_, 0));
    EXPECT_EQ(gCreate.text, "title");
    EXPECT_EQ(gCreate.cls, "PmTestRefuse");
    const auto steps = Only(recording.Take(), {WM_CREATE, WM_DESTROY});
    // Must be fatal, because the lines below index both steps.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].msg, WM_CREATE);
    EXPECT_EQ(steps[1].msg, WM_DESTROY);
    // WinCreateWindow returned 0, so the trace is the one source of the short-lived window's
    // handle. It must name no window any more and must not be left on top of the desktop's
    // children.
    EXPECT_FALSE(WinIsWindow(hab_, steps[0].hwnd));
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP) == steps[0].hwnd, false);
}

TEST_F(WindowsTest, CreateRefusesBadArguments)
{
    EXPECT_EQ(MakeWindow(HWND_OBJECT, 0, "PmTestNoSuchClass"), 0u);
    // A null class name fails just like an unknown one, and the next call fails because its parent
    // is no window.
    EXPECT_EQ(
        WinCreateWindow(HWND_OBJECT, nullptr, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr),
        0u);
    EXPECT_EQ(MakeWindow(0x12345678), 0u);
    // Starts at 1, so that the 0 read after the join can only have been stored by the thread.
    std::atomic<HWND> fromPlainThread{1};
    std::thread([&] { fromPlainThread = MakeWindow(); }).join();
    EXPECT_EQ(fromPlainThread.load(), 0u); // no queue, no windows
}

// ---- destruction -----------------------------------------------------------

TEST_F(WindowsTest, DestroyGoesWindowFirstThenChildrenDepthFirstThenOwned)
{
    const HWND parent = MakeWindow(HWND_DESKTOP);
    const HWND first = MakeWindow(parent);
    const HWND grandchild = MakeWindow(first);
    const HWND second = MakeWindow(parent); // on top of first
    // A child of the desktop with parent as its owner, so it is reached through ownership and not
    // through the tree.
    const HWND owned = WinCreateWindow(HWND_DESKTOP, kEchoClass, "", 0, 0, 0, 0, 0, parent,
                                       HWND_TOP, 0, nullptr, nullptr);
    // A sibling of parent with no owner, there to show that destruction stays within the children
    // and the owned windows.
    const HWND unrelated = MakeWindow(HWND_DESKTOP);
    tracetest::Recording recording;
    ASSERT_TRUE(WinDestroyWindow(parent));
    // Children go from the top down: second was made later and lies above first, so it comes
    // before it. The grandchild follows first, its parent, and the owned window comes last.
    EXPECT_TRUE(tracetest::Matches(Only(recording.Take(), {WM_DESTROY}),
                                   {{Kind::Sent, parent, WM_DESTROY},
                                    {Kind::Sent, second, WM_DESTROY},
                                    {Kind::Sent, first, WM_DESTROY},
                                    {Kind::Sent, grandchild, WM_DESTROY},
                                    {Kind::Sent, owned, WM_DESTROY}}));
    for (HWND gone : {parent, first, grandchild, second, owned})
    {
        EXPECT_FALSE(WinIsWindow(hab_, gone));
    }
    EXPECT_TRUE(WinIsWindow(hab_, unrelated));
    // Destroying a window twice fails the second time, and the two roots of the tree can't be
    // destroyed at all.
    EXPECT_FALSE(WinDestroyWindow(parent));
    EXPECT_FALSE(WinDestroyWindow(HWND_DESKTOP));
    EXPECT_FALSE(WinDestroyWindow(HWND_OBJECT));
}

// ---- stale and foreign handles ---------------------------------------------

TEST_F(WindowsTest, EveryCallFailsCleanlyOnAHandleThatNamesNoWindow)
{
    const HWND destroyed = MakeWindow();
    ASSERT_TRUE(WinDestroyWindow(destroyed));
    // Made after the other window is gone. If its number were handed out again at once, the stale
    // handle would name this window and the checks below would fail.
    const HWND alive = MakeWindow();
    struct Case
    {
        const char* call;
        // Gives true when the call refused the handle in its own way, be it 0, null or FALSE, so
        // one expectation serves every row.
        std::function<bool(HWND)> fails;
    };
    // Begins non-empty, so an empty string found here later must have been written by one of the
    // calls.
    char buffer[8] = "x";
    // Where 0 means something of its own (no owner, a timer of the queue), only
    // the other handles must fail.
    const std::vector<Case> cases{
        {"WinSendMsg",
         [](HWND h) { return WinSendMsg(h, WM_ADDONE, nullptr, nullptr) == nullptr; }},
        {"WinQueryWindow", [](HWND h) { return WinQueryWindow(h, QW_PARENT) == 0; }},
        {"WinSetParent", [&](HWND h)
         { return !WinSetParent(h, HWND_OBJECT, FALSE) && !WinSetParent(alive, h, FALSE); }},
        {"WinSetOwner",
         [&](HWND h) { return !WinSetOwner(h, 0) && (h == 0 || !WinSetOwner(alive, h)); }},
        {"WinIsWindow", [&](HWND h) { return !WinIsWindow(hab_, h); }},
        {"WinIsChild",
         [&](HWND h) { return !WinIsChild(h, HWND_OBJECT) && !WinIsChild(alive, h); }},
        {"WinWindowFromID", [](HWND h) { return WinWindowFromID(h, 0) == 0; }},
        {"WinQueryWindowProcess",
         [](HWND h)
         {
             PID pid = 0;
             TID tid = 0;
             return !WinQueryWindowProcess(h, &pid, &tid);
         }},
        {"WinQueryAnchorBlock", [](HWND h) { return WinQueryAnchorBlock(h) == 0; }},
        {"WinQueryClassName",
         [&](HWND h) { return WinQueryClassName(h, sizeof buffer, buffer) == 0; }},
        {"WinQueryWindowULong", [](HWND h) { return WinQueryWindowULong(h, QWL_STYLE) == 0; }},
        {"WinSetWindowULong", [](HWND h) { return !WinSetWindowULong(h, QWL_USER, 1); }},
        {"WinQueryWindowUShort", [](HWND h) { return WinQueryWindowUShort(h, QWS_ID) == 0; }},
        {"WinSetWindowUShort", [](HWND h) { return !WinSetWindowUShort(h, QWS_ID, 1); }},
        {"WinQueryWindowPtr", [](HWND h) { return WinQueryWindowPtr(h, QWP_PFNWP) == nullptr; }},
        {"WinSetWindowPtr", [](HWND h) { return !WinSetWindowPtr(h, QWL_USER, nullptr); }},
        {"WinSubclassWindow", [](HWND h) { return WinSubclassWindow(h, OtherProc) == nullptr; }},
        {"WinSetWindowText", [](HWND h) { return !WinSetWindowText(h, "t"); }},
        {"WinQueryWindowText", [&](HWND h)
         { return WinQueryWindowText(h, sizeof buffer, buffer) == 0 && buffer[0] == '\0'; }},
        {"WinQueryWindowTextLength", [](HWND h) { return WinQueryWindowTextLength(h) == 0; }},
        {"WinBeginEnumWindows", [](HWND h) { return WinBeginEnumWindows(h) == 0; }},
        {"WinBroadcastMsg",
         [](HWND h) { return !WinBroadcastMsg(h, WM_USER, nullptr, nullptr, BMSG_SEND); }},
        {"WinStartTimer", [&](HWND h) { return h == 0 || WinStartTimer(hab_, h, 1, 10) == 0; }},
        {"WinStopTimer", [&](HWND h) { return !WinStopTimer(hab_, h, 1); }},
        {"WinDestroyWindow", [](HWND h) { return !WinDestroyWindow(h); }},
    };
    // The queue handle and the anchor block are live values of another kind: being known to the
    // window system isn't enough to pass for a window.
    const struct
    {
        const char* name;
        HWND hwnd;
    } handles[] = {{"destroyed", destroyed},
                   {"foreign number", 0x12345678},
                   {"zero", 0},
                   {"queue handle", hmq_},
                   {"anchor block", hab_}};
    for (const auto& handle : handles)
    {
        for (const Case& c : cases)
        {
            // All combinations share this line, so the message has to name both the call and the
            // handle.
            EXPECT_TRUE(c.fails(handle.hwnd)) << c.call << " with a " << handle.name << " handle";
        }
        // Posting to 0 is no error in PM, where it means the caller's own queue, so the destroyed
        // handle stands in for zero here.
        EXPECT_FALSE(
            WinPostMsg(handle.hwnd == 0 ? destroyed : handle.hwnd, WM_USER, nullptr, nullptr))
            << handle.name;
        EXPECT_FALSE(WinDispatchMsg(hab_, nullptr));
    }
    // The living window was handed to several calls as the partner of a bad handle; none of them
    // may have harmed it.
    EXPECT_TRUE(WinIsWindow(hab_, alive));
    // Raises a fresh error whose code is known. The first WinGetLastError returns it and clears
    // it, so the second finds PMERR_OK.
    WinQueryWindow(destroyed, QW_PARENT);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_HWND);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_OK);
}

TEST_F(WindowsTest, StaleQueueAnchorAndEnumerationHandlesFail)
{
    QMSG qmsg{};
    // One more than a valid anchor block: a near miss must be refused just like the arbitrary
    // numbers below.
    EXPECT_FALSE(WinGetMsg(hab_ + 1, &qmsg, 0, 0, 0));
    EXPECT_FALSE(WinPeekMsg(hab_, nullptr, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(WinPostQueueMsg(0x22222222, WM_USER, nullptr, nullptr));
    EXPECT_FALSE(WinCancelShutdown(0x22222222, TRUE));
    EXPECT_FALSE(WinDestroyMsgQueue(0x22222222));
    EXPECT_EQ(WinCreateMsgQueue(hab_, 32), 0u); // one per thread
    EXPECT_EQ(WinGetNextWindow(0x33333333), 0u);
    EXPECT_FALSE(WinEndEnumWindows(0x33333333));
    EXPECT_FALSE(WinTerminate(0x44444444));
    EXPECT_FALSE(WinSetHook(
        0x44444444, HMQ_CURRENT, HK_MSGFILTER, [](HAB, PQMSG, ULONG) { return BOOL(FALSE); }, 0));
}

// ---- window words ----------------------------------------------------------

TEST_F(WindowsTest, WindowWordsAreRangeChecked)
{
    const HWND hwnd = MakeWindow(HWND_OBJECT, 42); // 16 bytes of class words
    struct Case
    {
        const char* what;
        // From 0 up this is a byte offset into the class's own words; the reserved words have
        // negative indexes.
        LONG index;
        int size; // 2, 4 or pointer
        // Expected of the write and of the query alike.
        bool fits;
    };
    // Access fits when index + size is at most 16: 12 + 4 = 16 works and 13 + 4 = 17 doesn't, and
    // likewise 14 + 2 against 15 + 2, and 8 + 8 against 9 + 8. A reserved word answers only to the
    // call of its own width, hence the last two rows.
    const Case cases[] = {
        {"ulong at 0", 0, 4, true},
        {"ulong at 12", 12, 4, true},
        {"ulong at 13", 13, 4, false},
        {"ulong at 16", 16, 4, false},
        {"ulong at -100", -100, 4, false},
        {"ushort at 14", 14, 2, true},
        {"ushort at 15", 15, 2, false},
        {"pointer at 8", 8, 8, true},
        {"pointer at 9", 9, 8, false},
        {"ulong at QWS_ID", QWS_ID, 4, false},
        {"ushort at QWL_STYLE", QWL_STYLE, 2, false},
    };
    for (const Case& c : cases)
    {
        bool wrote = false;
        bool same = false;
        switch (c.size)
        {
        case 2:
            // The top bit is set in this pattern and in the ULONG one, so a value that was
            // sign-extended on the way wouldn't compare equal.
            wrote = WinSetWindowUShort(hwnd, c.index, 0xBEEF);
            same = WinQueryWindowUShort(hwnd, c.index) == 0xBEEF;
            break;
        case 4:
            wrote = WinSetWindowULong(hwnd, c.index, 0xDEADBEEF);
            same = WinQueryWindowULong(hwnd, c.index) == 0xDEADBEEF;
            break;
        default:
            // Any address will do here; it is stored and compared, never followed.
            wrote = WinSetWindowPtr(hwnd, c.index, &gCreate);
            same = WinQueryWindowPtr(hwnd, c.index) == &gCreate;
            break;
        }
        EXPECT_EQ(wrote, c.fits) << c.what;
        EXPECT_EQ(same, c.fits) << c.what;
    }
}

TEST_F(WindowsTest, ReservedWordsHoldIdStyleAndAFullPointer)
{
    const HWND hwnd = WinCreateWindow(HWND_OBJECT, kEchoClass, "", WS_DISABLED | 0x12, 0, 0, 0, 0,
                                      0, HWND_TOP, 0x8008, nullptr, nullptr);
    // An id of 0x8008 has its top bit set and must come back as a positive number.
    EXPECT_EQ(WinQueryWindowUShort(hwnd, QWS_ID), 0x8008);
    EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_STYLE), WS_DISABLED | 0x12);
    int record = 0;
    // On a 64-bit platform an address on the stack normally needs more than 32 bits, so a word
    // that kept only a ULONG would return a different pointer.
    ASSERT_TRUE(WinSetWindowPtr(hwnd, QWL_USER, &record));
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWL_USER), &record);
    ASSERT_TRUE(WinSetWindowUShort(hwnd, QWS_FLAGS, FF_DLGDISMISSED));
    EXPECT_EQ(WinQueryWindowUShort(hwnd, QWS_FLAGS), FF_DLGDISMISSED);
    ASSERT_TRUE(WinSetWindowULong(hwnd, QWL_HWNDFOCUSSAVE, hwnd));
    EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_HWNDFOCUSSAVE), hwnd);
}

TEST_F(WindowsTest, SubclassingReturnsTheOldProcedure)
{
    const HWND hwnd = MakeWindow();
    // The old procedure is the return value, which is what a subclass needs in order to pass
    // messages on.
    EXPECT_EQ(WinSubclassWindow(hwnd, OtherProc), &EchoProc);
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWP_PFNWP), reinterpret_cast<PVOID>(&OtherProc));
    // OtherProc hands WM_ADDONE to the default, which answers null. Once EchoProc is back, the
    // same message turns 1 into 2.
    EXPECT_EQ(WinSendMsg(hwnd, WM_ADDONE, MPFROMLONG(1), nullptr), nullptr);
    EXPECT_EQ(WinSubclassWindow(hwnd, EchoProc), &OtherProc);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_ADDONE, MPFROMLONG(1), nullptr)), 2u);
    // Null is refused as a procedure.
    EXPECT_EQ(WinSubclassWindow(hwnd, nullptr), nullptr);
}

// ---- text ------------------------------------------------------------------

TEST_F(WindowsTest, TextGoesThroughWindowParams)
{
    const HWND hwnd = WinCreateWindow(HWND_OBJECT, kEchoClass, "start", 0, 0, 0, 0, 0, 0, HWND_TOP,
                                      0, nullptr, nullptr);
    char buffer[16];
    EXPECT_EQ(WinQueryWindowText(hwnd, sizeof buffer, buffer), 5);
    EXPECT_STREQ(buffer, "start");
    // The literal is split before the e because a \x escape swallows every hexadecimal digit after
    // it, and e is one.
    ASSERT_TRUE(WinSetWindowText(hwnd, "gr\xC3\xBC\xC3\x9F"
                                       "e")); // "grüße"
    // Lengths are in bytes of UTF-8: g, r and e take one each, ü and ß two each, which makes 7 for
    // five characters.
    EXPECT_EQ(WinQueryWindowTextLength(hwnd), 7);
    // Four bytes leave room for three and the terminating zero. The third would be the first half
    // of ü, so the copy stops at "gr". With five bytes the whole ü fits and 4 is returned.
    EXPECT_EQ(WinQueryWindowText(hwnd, 4, buffer), 2); // never half a character
    EXPECT_STREQ(buffer, "gr");
    EXPECT_EQ(WinQueryWindowText(hwnd, 5, buffer), 4);
    EXPECT_EQ(WinQueryWindowText(hwnd, 0, buffer), 0);
    EXPECT_EQ(WinQueryWindowText(hwnd, 8, nullptr), 0);
    // A null text empties the title and counts as success.
    ASSERT_TRUE(WinSetWindowText(hwnd, nullptr));
    EXPECT_EQ(WinQueryWindowTextLength(hwnd), 0);
}

TEST_F(WindowsTest, TextOfAnotherThreadsWindow)
{
    WindowThread other;
    // The text is read back at once, without any waiting, so the change must have reached the
    // other thread's window before this call returned.
    ASSERT_TRUE(WinSetWindowText(other.Window(), "far"));
    char buffer[8];
    EXPECT_EQ(WinQueryWindowText(other.Window(), sizeof buffer, buffer), 3);
    EXPECT_STREQ(buffer, "far");
}

// ---- the tree --------------------------------------------------------------

TEST_F(WindowsTest, TreeRelations)
{
    // Queries return the real handle and never the constant HWND_DESKTOP, so the comparison below
    // needs it too.
    const HWND desktop = WinQueryDesktopWindow(hab_, 0);
    EXPECT_EQ(WinQueryObjectWindow(HWND_DESKTOP), WinQueryWindow(MakeWindow(), QW_PARENT));
    const HWND parent = MakeWindow(HWND_DESKTOP);
    const HWND a = MakeWindow(parent, 1);
    const HWND b = MakeWindow(parent, 2);
    // Goes to the bottom and is owned by its sibling a. From the top the children are now b, a, c.
    const HWND c =
        WinCreateWindow(parent, kEchoClass, "", 0, 0, 0, 0, 0, a, HWND_BOTTOM, 3, nullptr, nullptr);
    EXPECT_EQ(WinQueryWindow(parent, QW_PARENT), desktop);
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), b);
    EXPECT_EQ(WinQueryWindow(parent, QW_BOTTOM), c);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    EXPECT_EQ(WinQueryWindow(a, QW_PREV), b);
    // The end of the sibling list is reported as 0, and so is a query code that doesn't exist,
    // such as 99 below.
    EXPECT_EQ(WinQueryWindow(c, QW_NEXT), 0u);
    EXPECT_EQ(WinQueryWindow(c, QW_OWNER), a);
    // Owner and window share a parent here, which is why the owner also counts as the frame owner.
    EXPECT_EQ(WinQueryWindow(c, QW_FRAMEOWNER), a);
    EXPECT_EQ(WinQueryWindow(c, 99), 0u);
    EXPECT_EQ(WinWindowFromID(parent, 2), b);
    EXPECT_EQ(WinWindowFromID(parent, 9), 0u);
    EXPECT_TRUE(WinIsChild(c, parent));
    // Ancestry reaches over any number of levels, and the desktop constant is accepted as the
    // ancestor.
    EXPECT_TRUE(WinIsChild(c, HWND_DESKTOP));
    EXPECT_FALSE(WinIsChild(parent, c));

    EXPECT_FALSE(WinSetParent(parent, c, FALSE)); // no cycles
    // Only the parent changes; c keeps a as its owner, though a is still a child of parent.
    ASSERT_TRUE(WinSetParent(c, b, FALSE));
    EXPECT_EQ(WinQueryWindow(c, QW_PARENT), b);
    EXPECT_EQ(WinQueryWindow(c, QW_FRAMEOWNER), 0u); // its owner is no sibling now
    // Zero is a valid owner and means none, whereas a window can't own itself.
    ASSERT_TRUE(WinSetOwner(c, 0));
    EXPECT_EQ(WinQueryWindow(c, QW_OWNER), 0u);
    EXPECT_FALSE(WinSetOwner(c, c));
}

TEST_F(WindowsTest, EnumerationSkipsWindowsDestroyedMeanwhile)
{
    const HWND parent = MakeWindow();
    const HWND a = MakeWindow(parent);
    const HWND b = MakeWindow(parent);
    const HWND c = MakeWindow(parent);
    const HENUM henum = WinBeginEnumWindows(parent);
    ASSERT_NE(henum, 0u);
    // From the top the order is c, b, a, so the enumeration already begun has to step over a gap
    // in its middle.
    WinDestroyWindow(b);
    EXPECT_EQ(WinGetNextWindow(henum), c);
    EXPECT_EQ(WinGetNextWindow(henum), a);
    EXPECT_EQ(WinGetNextWindow(henum), 0u);
    EXPECT_TRUE(WinEndEnumWindows(henum));
    // Ending the enumeration used up its handle, so a second end fails.
    EXPECT_FALSE(WinEndEnumWindows(henum));
}

TEST_F(WindowsTest, WindowProcessNamesTheCreatingThread)
{
    WindowThread other;
    PID mainPid = 0;
    TID mainTid = 0;
    PID otherPid = 0;
    TID otherTid = 0;
    ASSERT_TRUE(WinQueryWindowProcess(MakeWindow(), &mainPid, &mainTid));
    ASSERT_TRUE(WinQueryWindowProcess(other.Window(), &otherPid, &otherTid));
    EXPECT_EQ(mainPid, otherPid);
    EXPECT_EQ(mainPid, static_cast<PID>(getpid()));
    EXPECT_NE(mainTid, otherTid);
    // Each thread has its own anchor block, and a window answers with that of the thread that made
    // it. The desktop answers with the caller's.
    EXPECT_NE(WinQueryAnchorBlock(other.Window()), hab_);
    EXPECT_EQ(WinQueryAnchorBlock(HWND_DESKTOP), hab_);
}

// ---- parameters ------------------------------------------------------------

TEST(MessageParams, HalvesAndPointersRoundTrip)
{
    // The first half goes into the low 16 bits and the second above it, giving 0x0007FFFE. The
    // same low half reads as 65534 unsigned and as -2 signed.
    const MPARAM two = MPFROM2SHORT(0xFFFE, 7);
    EXPECT_EQ(SHORT1FROMMP(two), 0xFFFE);
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMP(two)), -2);
    EXPECT_EQ(SHORT2FROMMP(two), 7);
    EXPECT_EQ(static_cast<LONG>(LONGFROMMP(MPFROMLONG(-5))), -5);
    // 131071 is 0x1FFFF, so the high half is 1 and the low half is 65535.
    EXPECT_EQ(LONGFROMMR(MRFROMLONG(131071)), 131071u);
    EXPECT_EQ(SHORT2FROMMR(MRFROMLONG(131071)), 1);
    EXPECT_EQ(SHORT1FROMMR(MRFROMLONG(131071)), 65535);
    // The short fills the low half and the characters the third and fourth byte: 3, 'a', 'b'
    // become 0x62610003.
    const MPARAM sh2ch = MPFROMSH2CH(3, 'a', 'b');
    EXPECT_EQ(SHORT1FROMMP(sh2ch), 3);
    EXPECT_EQ(CHAR3FROMMP(sh2ch), 'a');
    EXPECT_EQ(CHAR4FROMMP(sh2ch), 'b');
    static int object;
    EXPECT_EQ(PVOIDFROMMP(MPFROMP(&object)), &object);
    EXPECT_EQ(PVOIDFROMMR(MRFROMP(&object)), &object);
    EXPECT_EQ(MPVOID, nullptr);
}

} // namespace
