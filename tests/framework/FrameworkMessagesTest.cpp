// Framework messages: control lookup, the numbered properties on real
// windows, the shared procedures, the message-filter hook, the keyboard
// navigation of clients and the nesting guard of notifications.
#include "FrameworkFixture.h"
#include "framework/Graphic.h"
#include "pm/WindowManager.h"
#include "testing/MessageTrace.h"

#include <algorithm>
#include <memory>

namespace
{

using fwtest::FrameworkFixture;
using fwtest::Heard;
using fwtest::Log;

class FrameworkMessagesTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        InitWindowDesc(dialog_, fwtest::kDialogId, "Dialog", fwtest::DialogProc, 0);
        ASSERT_EQ(LoadWindow(dialog_, NullDesc), 1);
    }
    void TearDown() override
    {
        if (dialog_.hwnd != 0)
        {
            DestroyLoadedWindow(dialog_);
        }
        FrameworkFixture::TearDown();
    }

    WindowDesc Control(USHORT id, PCSZ typeName = "Static Text")
    {
        WindowDesc control;
        GetControl(dialog_, control, id, typeName);
        return control;
    }

    WindowDesc dialog_;
};

SWP PlaceOf(HWND hwnd)
{
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    return swp;
}

LONG CountOf(const GraphicRef& graphic)
{
    return graphic.Entry() != nullptr ? graphic.Entry()->count : 0;
}

// ---- descriptors of windows ------------------------------------------------

TEST_F(FrameworkMessagesTest, ControlLookupKeepsTheTypeNameAsGiven)
{
    const WindowDesc button = Control(512, "Checkbox");
    EXPECT_EQ(button.hwnd, WinWindowFromID(dialog_.hwnd, 512));
    EXPECT_EQ(button.client, button.hwnd);
    EXPECT_STREQ(button.typeName, "Checkbox");
    EXPECT_EQ(button.id, 512);
    EXPECT_EQ(button.parent, dialog_.hwnd);
    EXPECT_EQ(button.proc, nullptr);
    // A wrong id shows up only when the descriptor is used.
    const WindowDesc missing = Control(4711);
    EXPECT_EQ(missing.hwnd, 0u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(GetProperty(missing, PROP_ID), 0);
    EXPECT_EQ(BoxesWith("Window not created"), 1);
    // A parent without window is reported at once.
    WindowDesc unloaded;
    WindowDesc result;
    GetControl(unloaded, result, 512, "Push Button");
    EXPECT_EQ(result.hwnd, 0u);
    EXPECT_EQ(BoxesWith("Window not created"), 2);
}

TEST_F(FrameworkMessagesTest, QueryWindowDescNamesAnyWindow)
{
    WindowDesc desc;
    QueryWindowDesc(desc, HWND_DESKTOP);
    EXPECT_STREQ(desc.typeName, "Desktop");
    EXPECT_EQ(desc.hwnd, DesktopDesc.hwnd);
    QueryWindowDesc(desc, WinQueryObjectWindow(HWND_DESKTOP));
    EXPECT_STREQ(desc.typeName, "Object");
    QueryWindowDesc(desc, 0x7FFF0001); // no window of this process
    EXPECT_STREQ(desc.typeName, "");
    EXPECT_EQ(desc.hwnd, 0u);
    const HWND control = WinWindowFromID(dialog_.hwnd, 511);
    QueryWindowDesc(desc, control);
    EXPECT_STREQ(desc.typeName, "Unknown");
    EXPECT_EQ(desc.id, 511);
    EXPECT_EQ(desc.hwnd, control);
    EXPECT_EQ(desc.client, control);
    EXPECT_EQ(desc.parent, dialog_.hwnd);
    EXPECT_EQ(desc.proc, WinDefWindowProc);
    // A frame with a client stands for its client.
    WindowDesc frame;
    InitWindowDesc(frame, fwtest::kFrameId, "Frame", nullptr, 0);
    ASSERT_EQ(LoadWindow(frame, NullDesc), 1);
    QueryWindowDesc(desc, frame.hwnd);
    EXPECT_EQ(desc.hwnd, frame.client);
    EXPECT_EQ(desc.id, FID_CLIENT);
    DestroyLoadedWindow(frame);
}

TEST_F(FrameworkMessagesTest, DesktopAndObjectWindowAnswerOnlyFrameworkMessages)
{
    for (HWND special : {HWND_DESKTOP, WinQueryDesktopWindow(hab_, 0), HWND_OBJECT})
    {
        SCOPED_TRACE(special);
        EXPECT_EQ(GetDataIndex(special), 0);
        EXPECT_EQ(SendToWindow(special, WM_QUERYDLGCODE, nullptr, nullptr), nullptr);
        EXPECT_EQ(SendToWindow(special, WM_GUIGETPROPERTY, MPFROM2SHORT(0, PROP_POINTER), nullptr),
                  nullptr);
    }
    EXPECT_EQ(GetDataIndex(WinWindowFromID(dialog_.hwnd, 511)), 0);
    EXPECT_EQ(GetDataIndex(dialog_.hwnd), 65535);
    const HWND plain = MakeRecorder(); // answers nothing of the framework
    EXPECT_EQ(GetDataIndex(plain), -1);
    WinDestroyWindow(plain);
}

TEST_F(FrameworkMessagesTest, BroadcastReachesEveryDescendant)
{
    const WindowDesc holder = Control(513);
    const WindowDesc control = Control(511);
    SetProperty(control, PROP_PARENT, &holder);
    tracetest::Recording recording;
    EXPECT_TRUE(BroadcastToDescendants(dialog_.hwnd, WM_GUIPARENTRESIZED, nullptr, nullptr));
    std::vector<tracetest::Step> expected;
    for (USHORT id : {512, 513, 511, 514, 515}) // parents before their children
    {
        expected.push_back({pmtrace::Kind::Sent,
                            WinWindowFromID(id == 511 ? holder.hwnd : dialog_.hwnd, id),
                            WM_GUIPARENTRESIZED});
    }
    EXPECT_TRUE(
        tracetest::Matches(tracetest::Only(recording.Take(), {WM_GUIPARENTRESIZED}), expected));
}

TEST_F(FrameworkMessagesTest, MenuSubclassNamesMenusAndKnowsNoItemsYet)
{
    const HWND bar = WinCreateWindow(dialog_.hwnd, fwtest::kRecorderClass, "", 0, 0, 0, 10, 10,
                                     dialog_.hwnd, HWND_TOP, FID_MENU, nullptr, nullptr);
    const HWND sub = MakeRecorder();
    for (HWND menu : {bar, sub})
    {
        WinSubclassWindow(menu, MenuSubclassProc);
        EXPECT_EQ(WinSendMsg(menu, WM_CREATE, nullptr, nullptr), nullptr);
        EXPECT_EQ(GetDataIndex(menu), 65535);
    }
    WindowDesc desc;
    QueryWindowDesc(desc, bar);
    EXPECT_STREQ(desc.typeName, "Menu Bar");
    EXPECT_EQ(desc.hwnd, bar);
    GetControl(dialog_, desc, 0, "Menu Bar");
    EXPECT_EQ(desc.hwnd, bar);
    WindowDesc item;
    GetControl(desc, item, 42, "Menu Item");
    EXPECT_EQ(item.hwnd, bar);
    EXPECT_EQ(item.id, 42);
    EXPECT_EQ(GetProperty(item, PROP_TEXT), 0);
    QueryWindowDesc(desc, sub);
    EXPECT_STREQ(desc.typeName, "Sub Menu");
    WinDestroyWindow(sub);
}

// ---- the generic properties ------------------------------------------------

TEST_F(FrameworkMessagesTest, IdPositionAndSizeProperties)
{
    WindowDesc control = Control(511);
    const SWP before = PlaceOf(control.hwnd);
    struct Case
    {
        USHORT property;
        LONG expected;
    };
    for (const Case& c : {Case{PROP_ID, 511}, Case{PROP_X, before.x}, Case{PROP_Y, before.y},
                          Case{PROP_WIDTH, before.cx}, Case{PROP_HEIGHT, before.cy}, Case{8, 0},
                          Case{9, 0}, Case{15, 0}, Case{PROP_DRAWING, 0}})
    {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(GetProperty(control, c.property), c.expected);
    }
    // One coordinate or dimension changes, the others stay.
    struct Change
    {
        USHORT property;
        LONG value;
        LONG x, y, cx, cy;
    };
    const SWP at = before;
    for (const Change& c :
         {Change{PROP_X, 20, 20, at.y, at.cx, at.cy}, Change{PROP_Y, -3, 20, -3, at.cx, at.cy},
          Change{PROP_WIDTH, 33, 20, -3, 33, at.cy}, Change{PROP_HEIGHT, 44, 20, -3, 33, 44}})
    {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(SetProperty(control, c.property, c.value), 0);
        const SWP now = PlaceOf(control.hwnd);
        EXPECT_EQ((std::vector<LONG>{now.x, now.y, now.cx, now.cy}),
                  (std::vector<LONG>{c.x, c.y, c.cx, c.cy}));
    }
    // Read back as unsigned 16-bit values, or signed through the short getter.
    EXPECT_EQ(GetProperty(control, PROP_Y), 65533);
    EXPECT_EQ(GetShortProperty(control, PROP_Y), -3);
    SetShortProperty(control, PROP_X, 70000); // 70000 & 0xFFFF = 4464
    EXPECT_EQ(PlaceOf(control.hwnd).x, 4464);
    // A new id: the window is found by it.
    SetProperty(control, PROP_ID, 611);
    EXPECT_EQ(WinWindowFromID(dialog_.hwnd, 611), control.hwnd);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FrameworkMessagesTest, TextProperty)
{
    const WindowDesc control = Control(511);
    const String text = GetTextProperty(control, PROP_TEXT);
    EXPECT_EQ(text.Length(), 3);
    EXPECT_STREQ(text.Text(), "abc");
    SetTextProperty(control, PROP_TEXT, String("x ÿ z"));
    EXPECT_EQ(fwtest::TextOf(control.hwnd), "x ÿ z");
    SetTextProperty(control, PROP_TEXT, String());
    EXPECT_EQ(fwtest::TextOf(control.hwnd), "");
    const String empty = GetTextProperty(control, PROP_TEXT);
    ASSERT_NE(empty.Text(), nullptr);
    EXPECT_STREQ(empty.Text(), "");
    SetProperty(control, PROP_TEXT, "raw");
    EXPECT_EQ(fwtest::TextOf(control.hwnd), "raw");
}

TEST_F(FrameworkMessagesTest, VisibleEnabledAndDrawingProperties)
{
    const WindowDesc control = Control(511);
    WinShowWindow(dialog_.hwnd, TRUE);
    EXPECT_EQ(GetProperty(control, PROP_VISIBLE), 1);
    SetProperty(control, PROP_VISIBLE, 0);
    EXPECT_EQ(GetProperty(control, PROP_VISIBLE), 0);
    EXPECT_FALSE(WinIsWindowVisible(control.hwnd));
    SetProperty(control, PROP_VISIBLE, 1);
    EXPECT_TRUE(WinIsWindowVisible(control.hwnd));

    const WindowDesc off = Control(514);
    EXPECT_EQ(GetProperty(off, PROP_ENABLED), 0);
    SetProperty(off, PROP_ENABLED, 1);
    EXPECT_EQ(GetProperty(off, PROP_ENABLED), 1);
    SetShortProperty(off, PROP_ENABLED, 0);
    EXPECT_FALSE(WinIsWindowEnabled(off.hwnd));

    EXPECT_TRUE(WinIsWindowShowing(control.hwnd));
    SetProperty(control, PROP_DRAWING, 0);
    EXPECT_FALSE(WinIsWindowShowing(control.hwnd));
    EXPECT_EQ(GetProperty(control, PROP_DRAWING), 0);
    SetProperty(control, PROP_DRAWING, 1);
    EXPECT_TRUE(WinIsWindowShowing(control.hwnd));
}

TEST_F(FrameworkMessagesTest, ParentAndOwnerProperties)
{
    WindowDesc control = Control(511);
    WindowDesc holder = Control(513);
    WindowDesc found;
    GetProperty(control, PROP_PARENT, &found);
    EXPECT_EQ(found.hwnd, dialog_.hwnd);
    GetProperty(control, PROP_OWNER, &found);
    EXPECT_EQ(found.hwnd, dialog_.hwnd);

    // Into the holder: the owner (the dialog) is no descendant of the new
    // parent and stays; the control comes on top of its new siblings.
    const WindowDesc first = Control(512);
    SetProperty(holder, PROP_PARENT, &first);
    ASSERT_EQ(WinQueryWindow(holder.hwnd, QW_PARENT), first.hwnd);
    SetProperty(control, PROP_PARENT, &holder);
    EXPECT_EQ(WinQueryWindow(control.hwnd, QW_PARENT), holder.hwnd);
    EXPECT_EQ(WinQueryWindow(control.hwnd, QW_OWNER), dialog_.hwnd);
    EXPECT_EQ(WinQueryWindow(holder.hwnd, QW_TOP), control.hwnd);
    GetProperty(control, PROP_PARENT, &found);
    EXPECT_EQ(found.hwnd, holder.hwnd);

    // The new owner is the given window's ancestor that is a sibling of the
    // control: the first button holds the holder that holds the control.
    WindowDesc other = Control(515);
    SetProperty(other, PROP_OWNER, &holder);
    EXPECT_EQ(WinQueryWindow(other.hwnd, QW_OWNER), first.hwnd);
    // Its parent itself is no child of its parent: the walk ends at the top.
    SetProperty(control, PROP_OWNER, &holder);
    EXPECT_EQ(WinQueryWindow(control.hwnd, QW_OWNER), dialog_.hwnd);

    // Reparented by the default procedure of a dialog, the new parent's
    // children clip each other.
    WindowDesc page;
    InitWindowDesc(page, fwtest::kPlainId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(page, NullDesc), 1);
    WinSetWindowULong(other.hwnd, QWL_STYLE,
                      WinQueryWindowULong(other.hwnd, QWL_STYLE) | WS_SAVEBITS);
    SetProperty(page, PROP_PARENT, &dialog_);
    EXPECT_EQ(WinQueryWindow(page.hwnd, QW_PARENT), dialog_.hwnd);
    for (HWND child = WinQueryWindow(dialog_.hwnd, QW_TOP); child != 0;
         child = WinQueryWindow(child, QW_NEXT))
    {
        const ULONG style = WinQueryWindowULong(child, QWL_STYLE);
        EXPECT_NE(style & WS_CLIPSIBLINGS, 0u);
        EXPECT_EQ(style & WS_SAVEBITS, 0u);
    }
    DestroyLoadedWindow(page);
}

TEST_F(FrameworkMessagesTest, PointerPropertyKeepsACountedReference)
{
    const HPOINTER handle = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE);
    ASSERT_NE(handle, 0u);
    GraphicRef wait = GraphicFromHandle(GRAPHIC_SYSPOINTER, handle);
    ASSERT_EQ(CountOf(wait), 2); // the creator's and the reference's
    {
        const WindowDesc control = Control(511);
        EXPECT_EQ(GetPointerProperty(control, PROP_POINTER), nullptr);
        SetProperty(control, PROP_POINTER, &wait);
        EXPECT_EQ(CountOf(wait), 3);
        const auto* kept =
            static_cast<const GraphicRef*>(GetPointerProperty(control, PROP_POINTER));
        ASSERT_NE(kept, nullptr);
        EXPECT_NE(kept, &wait);
        EXPECT_EQ(GraphicHandle(*kept), handle);
        // Set again: the old copy goes, a new one comes.
        SetProperty(control, PROP_POINTER, &wait);
        EXPECT_EQ(CountOf(wait), 3);
        SetProperty(control, PROP_POINTER, nullptr);
        EXPECT_EQ(CountOf(wait), 2);
        SetProperty(control, PROP_POINTER, &wait);
        // The dialog keeps its own in the frame record.
        EXPECT_EQ(GetPointerProperty(dialog_, PROP_POINTER), nullptr);
        SetProperty(dialog_, PROP_POINTER, &wait);
        EXPECT_EQ(CountOf(wait), 4);
        const auto* framed =
            static_cast<const GraphicRef*>(GetPointerProperty(dialog_, PROP_POINTER));
        ASSERT_NE(framed, nullptr);
        EXPECT_EQ(GraphicHandle(*framed), handle);
    }
    // The references go with the windows.
    DestroyLoadedWindow(dialog_);
    EXPECT_EQ(CountOf(wait), 2);
    EXPECT_TRUE(ReleaseGraphicHandle(handle));
    EXPECT_EQ(CountOf(wait), 1);
}

TEST_F(FrameworkMessagesTest, PointerOfAPageCoversItsControlsAlsoDisabledOnes)
{
    const HPOINTER handle = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE);
    GraphicRef wait = GraphicFromHandle(GRAPHIC_SYSPOINTER, handle);
    WinShowWindow(dialog_.hwnd, TRUE);
    const WindowDesc off = Control(514);
    const WindowDesc control = Control(511);
    ASSERT_FALSE(WinIsWindowEnabled(off.hwnd));

    // Without a pointer on the page, a disabled control shows none of its own.
    SetProperty(off, PROP_POINTER, &wait);
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    ASSERT_TRUE(testkit::MoveMouse(off.hwnd, 2, 2));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_NE(WinQueryPointer(HWND_DESKTOP), handle);
    // An enabled control shows its own.
    SetProperty(control, PROP_POINTER, &wait);
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    ASSERT_TRUE(testkit::MoveMouse(control.hwnd, 2, 2));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), handle);
    SetProperty(control, PROP_POINTER, nullptr);
    SetProperty(off, PROP_POINTER, nullptr);

    SetProperty(dialog_, PROP_POINTER, &wait);
    for (const WindowDesc* desc : {&off, &control})
    {
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        ASSERT_TRUE(testkit::MoveMouse(desc->hwnd, 3, 3));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), handle);
    }
    EXPECT_TRUE(SetPointerIfInside(control.hwnd, handle));
    EXPECT_FALSE(SetPointerIfInside(WinWindowFromID(dialog_.hwnd, 515), handle));
    DestroyLoadedWindow(dialog_);
    ReleaseGraphicHandle(handle);
}

TEST_F(FrameworkMessagesTest, AccessorsWithoutWindowShowWindowNotCreated)
{
    WindowDesc none;
    const std::vector<std::pair<const char*, std::function<LONG()>>> accessors = {
        {"SetProperty", [&] { return SetProperty(none, PROP_TEXT, 1); }},
        {"SetProperty pointer", [&] { return SetProperty(none, PROP_TEXT, "x"); }},
        {"SetShortProperty", [&] { return SetShortProperty(none, PROP_X, 1); }},
        {"SetTextProperty", [&] { return SetTextProperty(none, PROP_TEXT, String("x")); }},
        {"GetProperty", [&] { return GetProperty(none, PROP_ID); }},
        {"GetShortProperty", [&] { return LONG(GetShortProperty(none, PROP_X)); }},
        {"GetTextProperty",
         [&] { return GetTextProperty(none, PROP_TEXT).Text() != nullptr ? 1 : 0; }},
        {"GetPointerProperty",
         [&] { return GetPointerProperty(none, PROP_POINTER) != nullptr ? 1 : 0; }},
    };
    for (const auto& [name, accessor] : accessors)
    {
        SCOPED_TRACE(name);
        ForgetBoxes();
        EXPECT_EQ(accessor(), 0);
        EXPECT_EQ(BoxesWith("Window not created"), 1);
        EXPECT_EQ(Boxes().size(), 1u);
    }
}

// ---- the nesting guard -----------------------------------------------------

TEST_F(FrameworkMessagesTest, SixthNestedNotificationIsRefused)
{
    const MPARAM notification = MPFROM2SHORT(0x65, 2);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ForgetBoxes();
        for (int depth = 1; depth <= kMaxNotificationDepth; ++depth)
        {
            EXPECT_EQ(EnterNotification(notification), 1);
            EXPECT_EQ(NotificationDepth(), depth);
        }
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(EnterNotification(notification), 0);
        EXPECT_EQ(NotificationDepth(), kMaxNotificationDepth);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(BoxesWith("Recursive event loop"), 1);
        EXPECT_EQ(BoxesWith("SubCode: 00020065"), 1);
        for (int depth = kMaxNotificationDepth; depth > 0; --depth)
        {
            LeaveNotification();
        }
        EXPECT_EQ(NotificationDepth(), 0);
    }
}

// ---- the message-filter hook -----------------------------------------------

class FilterHookTest : public FrameworkMessagesTest
{
protected:
    void SetUp() override
    {
        FrameworkMessagesTest::SetUp();
        ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, MessageFilterHook, 0));
        helpWindow_ = MakeRecorder();
        GetApplication()->HelpWindow = helpWindow_;
    }
    void TearDown() override
    {
        WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, MessageFilterHook, 0);
        WinDestroyWindow(helpWindow_);
        FrameworkMessagesTest::TearDown();
    }

    int QuitQueries() const
    {
        int count = 0;
        for (const Heard& heard : Log())
        {
            count += heard.hwnd == helpWindow_ && heard.msg == WM_GUIQUERYQUIT ? 1 : 0;
        }
        return count;
    }

    // What the modal loop left in the queue.
    void DropQueued()
    {
        QMSG qmsg{};
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE))
        {
        }
    }

    HWND helpWindow_ = 0;
};

TEST_F(FilterHookTest, QuitPassesOnlyWhenTheHelpWindowAllowsIt)
{
    struct Case
    {
        LONG answer;
        SHORT result; // of the modal loop
        bool quitLeft;
    };
    for (const Case& c : {Case{0, 7, false}, Case{1, DID_CANCEL, true}})
    {
        SCOPED_TRACE(c.answer);
        fwtest::Answer() = MRFROMLONG(c.answer);
        Log().clear();
        // A quit of the program's own, and one of a shutdown behind it.
        dialogAnswer_ = [](HWND dialog)
        {
            WinPostMsg(0, WM_QUIT, nullptr, nullptr);
            pm::RequestShutdown();
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(7), nullptr);
        };
        EXPECT_EQ(RunWindow(dialog_), c.result);
        QMSG qmsg{};
        EXPECT_EQ(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE, c.quitLeft);
        // Swallowing the first cancelled the shutdown: its quit never came.
        EXPECT_EQ(QuitQueries(), 1);
        DropQueued();
    }
    // A WM_QUIT with a parameter passes without a question.
    fwtest::Answer() = MRFROMLONG(0);
    Log().clear();
    dialogAnswer_ = [](HWND dialog)
    {
        WinPostMsg(0, WM_QUIT, MPFROMLONG(1), nullptr);
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(7), nullptr);
    };
    EXPECT_EQ(RunWindow(dialog_), DID_CANCEL);
    EXPECT_EQ(QuitQueries(), 0);
    DropQueued();
}

TEST_F(FilterHookTest, HelpActivatesTheRequestedLibraryFirst)
{
    Application& app = *GetApplication();
    const HWND instance = MakeRecorder();
    app.HelpInstance = instance;
    std::strcpy(app.CurrentHelpLibrary, "OLD.HLP");
    std::strcpy(app.RequestedHelpLibrary, "NEW.HLP");
    Log().clear();
    fwtest::Answer() = MRFROMLONG(1); // the dialog chooses its library itself
    dialogAnswer_ = [](HWND dialog)
    {
        WinPostMsg(dialog, WM_HELP, MPFROMSHORT(512), nullptr);
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(3), nullptr);
    };
    EXPECT_EQ(RunWindow(dialog_), 3);
    EXPECT_STREQ(app.CurrentHelpLibrary, "NEW.HLP");
    const auto named =
        std::find_if(Log().begin(), Log().end(),
                     [instance](const Heard& heard)
                     { return heard.hwnd == instance && heard.msg == HM_SET_HELP_LIBRARY_NAME; });
    ASSERT_NE(named, Log().end());
    EXPECT_STREQ(static_cast<const char*>(named->mp1), "NEW.HLP");
    app.HelpInstance = 0;
    WinDestroyWindow(instance);
}

// ---- keyboard navigation of a client ---------------------------------------

class DialogKeysTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        InitWindowDesc(frame_, fwtest::kFrameId, "Frame", nullptr, 0);
        ASSERT_EQ(LoadWindow(frame_, NullDesc), 1);
    }
    void TearDown() override
    {
        DestroyLoadedWindow(frame_);
        FrameworkFixture::TearDown();
    }
    HWND Item(USHORT id) const { return WinWindowFromID(frame_.client, id); }

    WindowDesc frame_;
};

TEST_F(DialogKeysTest, KeysOfTheClient)
{
    struct Case
    {
        const char* name;
        USHORT fs;
        USHORT character;
        USHORT vk;
        USHORT focusBefore;
        int answer;
        USHORT focusAfter; // 0: unchanged
        USHORT clicked;    // 0: none
    };
    const USHORT vkey = KC_VIRTUALKEY | KC_CHAR;
    const Case cases[] = {
        {"Enter", vkey, '\r', VK_NEWLINE, 502, 1, 0, 505},
        {"keypad Enter", vkey, '\r', VK_ENTER, 503, 1, 0, 505},
        {"Enter released", vkey | KC_KEYUP, '\r', VK_NEWLINE, 502, 1, 0, 0},
        {"Tab to a radio button", vkey, '\t', VK_TAB, 502, 1, 503, 503},
        {"Tab", vkey, '\t', VK_TAB, 504, 1, 505, 0},
        {"Tab released", vkey | KC_KEYUP, '\t', VK_TAB, 502, 1, 0, 0},
        {"Back tab", KC_VIRTUALKEY, 0, VK_BACKTAB, 503, 1, 502, 0},
        {"Down in a group", KC_VIRTUALKEY, 0, VK_DOWN, 503, 1, 504, 504},
        {"Up in a group", KC_VIRTUALKEY, 0, VK_UP, 504, 1, 503, 503},
        {"Esc", vkey, 0x1B, VK_ESC, 502, 0, 0, 0},
        {"Space", vkey, ' ', VK_SPACE, 502, 0, 0, 0},
        {"F5", KC_VIRTUALKEY, 0, VK_F5, 502, 0, 0, 0},
        {"mnemonic", KC_CHAR, 'g', 0, 502, 1, 505, 505},
        {"mnemonic upper case", KC_CHAR | KC_SHIFT, 'C', 0, 502, 1, 506, 506},
        {"no such mnemonic", KC_CHAR, 'z', 0, 502, 1, 0, 0},
        {"Ctrl and a letter", KC_CHAR | KC_CTRL, 'g', 0, 502, 0, 0, 0},
        {"letter released", KC_CHAR | KC_KEYUP, 'g', 0, 502, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WinSetFocus(HWND_DESKTOP, Item(c.focusBefore));
        fwtest::Clicks().clear();
        EXPECT_EQ(HandleDialogKeys(frame_.client, WM_CHAR, MPFROMSH2CH(c.fs, 1, 0),
                                   MPFROM2SHORT(c.character, c.vk)),
                  c.answer);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP),
                  Item(c.focusAfter != 0 ? c.focusAfter : c.focusBefore));
        EXPECT_EQ(fwtest::Clicks(),
                  c.clicked != 0 ? std::vector<HWND>{Item(c.clicked)} : std::vector<HWND>{});
    }
    EXPECT_EQ(HandleDialogKeys(frame_.client, WM_COMMAND, nullptr, nullptr), 0);
}

// Keys typed on a control of the client reach it through the owner chain.
TEST_F(DialogKeysTest, EnterTypedOnAControlClicksTheDefaultButton)
{
    ASSERT_EQ(ActivateWindow(frame_), 1);
    WinSetFocus(HWND_DESKTOP, Item(502));
    Log().clear();
    testkit::Key(VK_NEWLINE);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(fwtest::Clicks(), std::vector<HWND>{Item(505)});
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(503));
    fwtest::Clicks().clear();
    testkit::KeyChar(U'a');
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(fwtest::Clicks(), std::vector<HWND>{Item(502)});
}

} // namespace
