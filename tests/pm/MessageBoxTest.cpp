// The message box: its buttons by style, the default button, the keyboard
// and the mouse answering it, the Help button, its owner, caption and place,
// a box on another thread, the refusals, and pictures of two boxes.
#include "PmThread.h"
#include "gpi/Surface.h"
#include "platform/controls.h"
#include "pm/Input.h"
#include "pm/Paint.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using pmtest::PmFixture;
using testkit::MessageBoxShown;

constexpr ULONG kBoxId = 4711;

// What the owner frame heard.
struct Heard
{
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};
std::vector<Heard> gHeard;
PFNWP gFrameProc = nullptr;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_HELP)
    {
        gHeard.push_back({msg, mp1, mp2});
        return nullptr;
    }
    return gFrameProc(hwnd, msg, mp1, mp2);
}

// The buttons of a box, left to right.
std::vector<HWND> ButtonsOf(HWND box)
{
    std::vector<HWND> buttons;
    const HWND content = WinWindowFromID(box, FID_CLIENT);
    const HENUM henum = WinBeginEnumWindows(content);
    for (HWND hwnd = WinGetNextWindow(henum); hwnd != 0; hwnd = WinGetNextWindow(henum))
    {
        buttons.push_back(hwnd);
    }
    WinEndEnumWindows(henum);
    std::sort(buttons.begin(), buttons.end(),
              [](HWND a, HWND b)
              {
                  SWP pa{}, pb{};
                  WinQueryWindowPos(a, &pa);
                  WinQueryWindowPos(b, &pb);
                  return pa.x < pb.x;
              });
    return buttons;
}

std::string TextOf(HWND hwnd)
{
    char text[64] = {};
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

class MessageBoxTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
        owner_ = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Owner", WS_VISIBLE, 300, 200, 600, 400, 0,
                                 HWND_TOP, 1, &flags, nullptr);
        ASSERT_NE(owner_, 0u);
        gFrameProc = WinSubclassWindow(owner_, OwnerProc);
        WinSetActiveWindow(HWND_DESKTOP, owner_);
        gHeard.clear();
        testkit::ForgetMessageBoxes();
    }
    void TearDown() override
    {
        testkit::ClearAnswers();
        WinDestroyWindow(owner_);
        PmFixture::TearDown();
    }

    ULONG Show(ULONG style, PCSZ text = "Something happened.", PCSZ caption = "Caption")
    {
        return WinMessageBox(HWND_DESKTOP, owner_, text, caption, kBoxId, style);
    }

    // The box shown last.
    static MessageBoxShown LastBox()
    {
        const std::vector<MessageBoxShown> boxes = testkit::MessageBoxesShown();
        return boxes.empty() ? MessageBoxShown{} : boxes.back();
    }

    HWND owner_ = 0;
};

TEST_F(MessageBoxTest, EveryButtonSetShowsItsButtonsInOrder)
{
    struct Case
    {
        ULONG style;
        std::vector<USHORT> ids;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases{
        {MB_OK, {MBID_OK}, {"OK"}},
        {MB_OKCANCEL, {MBID_OK, MBID_CANCEL}, {"OK", "Cancel"}},
        {MB_RETRYCANCEL, {MBID_RETRY, MBID_CANCEL}, {"~Retry", "Cancel"}},
        {MB_ABORTRETRYIGNORE,
         {MBID_ABORT, MBID_RETRY, MBID_IGNORE},
         {"~Abort", "~Retry", "~Ignore"}},
        {MB_YESNO, {MBID_YES, MBID_NO}, {"~Yes", "~No"}},
        {MB_YESNOCANCEL, {MBID_YES, MBID_NO, MBID_CANCEL}, {"~Yes", "~No", "Cancel"}},
        {MB_CANCEL, {MBID_CANCEL}, {"Cancel"}},
        {MB_ENTER, {MBID_ENTER}, {"~Enter"}},
        {MB_ENTERCANCEL, {MBID_ENTER, MBID_CANCEL}, {"~Enter", "Cancel"}},
        {MB_YESNO | MB_HELP, {MBID_YES, MBID_NO, MBID_HELP}, {"~Yes", "~No", "Help"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        std::vector<std::string> texts;
        std::vector<USHORT> ids;
        testkit::AnswerMessageBoxes(
            [&](const MessageBoxShown& box)
            {
                for (HWND button : ButtonsOf(box.hwnd))
                {
                    texts.push_back(TextOf(button));
                    ids.push_back(WinQueryWindowUShort(button, QWS_ID));
                }
                return box.buttons.back() == MBID_HELP ? box.buttons.front() : box.buttons.back();
            });
        const ULONG answer = Show(c.style);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(LastBox().buttons, c.ids);
        EXPECT_EQ(answer, c.ids.back() == MBID_HELP ? c.ids.front() : c.ids.back())
            << "the button clicked answers";
    }
}

TEST_F(MessageBoxTest, DefaultButtonHasTheFocusAndAnswersEnter)
{
    struct Case
    {
        ULONG style;
        USHORT expected;
    };
    const std::vector<Case> cases{
        {MB_YESNOCANCEL | MB_DEFBUTTON1, MBID_YES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, MBID_NO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, MBID_CANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, MBID_RETRY},
        {MB_OK | MB_DEFBUTTON3, MBID_OK}, // beyond the set: the first
        {MB_YESNO | MB_HELP | MB_DEFBUTTON2, MBID_NO},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        USHORT focus = 0;
        ULONG defaults = 0;
        testkit::AnswerMessageBoxes(
            [&](const MessageBoxShown& box)
            {
                focus = WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID);
                for (HWND button : ButtonsOf(box.hwnd))
                {
                    defaults += (WinQueryWindowULong(button, QWL_STYLE) & BS_DEFAULT) != 0 ? 1 : 0;
                }
                testkit::Key(VK_NEWLINE);
                return USHORT(0);
            });
        EXPECT_EQ(Show(c.style), c.expected);
        const MessageBoxShown box = LastBox();
        EXPECT_EQ(box.defaultButton, c.expected);
        EXPECT_EQ(focus, c.expected);
        EXPECT_EQ(defaults, 1u);
    }
}

TEST_F(MessageBoxTest, KeyboardAnswers)
{
    struct Case
    {
        const char* name;
        ULONG style;
        std::vector<USHORT> keys; // virtual keys; a character key is 0x100 + the character
        ULONG expected;
    };
    constexpr USHORT kChar = 0x100;
    const std::vector<Case> cases{
        {"Esc cancels", MB_OKCANCEL, {VK_ESC}, MBID_CANCEL},
        {"Esc without Cancel does nothing", MB_YESNO, {VK_ESC, VK_NEWLINE}, MBID_YES},
        {"Tab moves the default along", MB_YESNOCANCEL, {VK_TAB, VK_NEWLINE}, MBID_NO},
        {"Tab twice", MB_YESNOCANCEL, {VK_TAB, VK_TAB, VK_NEWLINE}, MBID_CANCEL},
        {"Tab wraps round", MB_YESNO, {VK_TAB, VK_TAB, VK_NEWLINE}, MBID_YES},
        {"Right arrow", MB_OKCANCEL, {VK_RIGHT, VK_ENTER}, MBID_CANCEL},
        {"space on the focus", MB_RETRYCANCEL | MB_DEFBUTTON2, {VK_SPACE}, MBID_CANCEL},
        {"mnemonic", MB_YESNO, {kChar + 'n'}, MBID_NO},
        {"mnemonic in capitals", MB_ABORTRETRYIGNORE, {kChar + 'I'}, MBID_IGNORE},
        {"a letter of no button", MB_YESNO, {kChar + 'q', VK_NEWLINE}, MBID_YES},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testkit::AnswerMessageBoxes(
            [&c](const MessageBoxShown&)
            {
                for (USHORT key : c.keys)
                {
                    if (key >= kChar)
                    {
                        testkit::KeyChar(char32_t(key - kChar));
                    }
                    else
                    {
                        testkit::Key(key);
                    }
                }
                return USHORT(0);
            });
        EXPECT_EQ(Show(c.style), c.expected);
    }
}

TEST_F(MessageBoxTest, ClickOnAButtonAnswers)
{
    testkit::AnswerMessageBoxes(
        [](const MessageBoxShown& box)
        {
            const HWND no = ButtonsOf(box.hwnd)[1];
            // A press released beside the button is no click; the next one is.
            testkit::PressButton(no, 5, 5);
            testkit::ReleaseButton(no, -30, 5);
            testkit::Click(no, 5, 5);
            return USHORT(0);
        });
    EXPECT_EQ(Show(MB_YESNO), ULONG(MBID_NO));

    testkit::AnswerMessageBoxes([](const MessageBoxShown&) { return MBID_RETRY; });
    EXPECT_EQ(Show(MB_ABORTRETRYIGNORE), ULONG(MBID_RETRY));
    testkit::AnswerMessageBoxes([](const MessageBoxShown&) { return MBID_CANCEL; });
    EXPECT_EQ(Show(MB_YESNO), ULONG(MBID_ERROR)) << "the kit's answer names no button of the box";
}

TEST_F(MessageBoxTest, HelpReachesTheOwnerWithTheBoxId)
{
    testkit::AnswerMessageBoxes(
        [](const MessageBoxShown& box)
        {
            const HWND help = ButtonsOf(box.hwnd).back();
            testkit::Click(help, 5, 5);
            testkit::Key(VK_F1);
            testkit::Key(VK_NEWLINE); // the Help button took neither the focus nor the default
            return USHORT(0);
        });
    EXPECT_EQ(Show(MB_YESNO | MB_HELP | MB_INFORMATION), ULONG(MBID_YES));
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[0].mp1, MPFROMSHORT(kBoxId));
    EXPECT_EQ(gHeard[0].mp2, MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    EXPECT_EQ(gHeard[1].mp1, MPFROMSHORT(kBoxId)) << "F1";
}

TEST_F(MessageBoxTest, OwnerIsDisabledWhileTheBoxShows)
{
    std::optional<bool> enabledDuring;
    HWND boxOwner = 0;
    testkit::AnswerMessageBoxes(
        [&](const MessageBoxShown& box)
        {
            enabledDuring = WinIsWindowEnabled(owner_) != FALSE;
            boxOwner = WinQueryWindow(box.hwnd, QW_OWNER);
            return MBID_OK;
        });
    const HWND client = WinCreateWindow(owner_, pmtest::kEchoClass, "", WS_VISIBLE, 0, 0, 10, 10,
                                        owner_, HWND_TOP, FID_CLIENT, nullptr, nullptr);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "Text", "Caption", kBoxId, MB_OK),
              ULONG(MBID_OK));
    EXPECT_EQ(enabledDuring, std::optional<bool>(false));
    EXPECT_EQ(boxOwner, owner_) << "the owner's top-level window owns the box";
    EXPECT_TRUE(WinIsWindowEnabled(owner_));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner_);
    EXPECT_EQ(LastBox().owner, client);
    EXPECT_FALSE(WinIsWindow(hab_, LastBox().hwnd)) << "the box is gone";
}

TEST_F(MessageBoxTest, CloseButtonCancelsOnlyWhereCancelIs)
{
    struct Case
    {
        ULONG style;
        bool closable;
        ULONG expected;
    };
    const std::vector<Case> cases{
        {MB_OKCANCEL, true, MBID_CANCEL},
        {MB_CANCEL, true, MBID_CANCEL},
        {MB_YESNO, false, MBID_YES}, // the close goes unanswered; Enter ends it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        std::optional<bool> closable;
        testkit::AnswerMessageBoxes(
            [&](const MessageBoxShown& box)
            {
                const auto native = testkit::Native(box.hwnd);
                closable = native && (native->style.frameFlags & FCF_SYSMENU) != 0;
                pm::input::CloseRequested(box.hwnd);
                testkit::Key(VK_NEWLINE);
                return USHORT(0);
            });
        EXPECT_EQ(Show(c.style | MB_DEFBUTTON1), c.expected);
        EXPECT_EQ(closable, std::optional<bool>(c.closable));
    }
}

TEST_F(MessageBoxTest, BoxKeepsTheSystemLookWhateverItsOwnerSets)
{
    const LONG red = 0xFF0000;
    const char font[] = "20.Times New Roman";
    ASSERT_TRUE(WinSetPresParam(owner_, PP_FOREGROUNDCOLOR, sizeof(red), &red));
    ASSERT_TRUE(WinSetPresParam(owner_, PP_FONTNAMESIZE, sizeof(font), font));
    LONG ink = 0;
    char boxFont[32] = {};
    testkit::AnswerMessageBoxes(
        [&](const MessageBoxShown& box)
        {
            const HWND button = ButtonsOf(box.hwnd).front();
            WinQueryPresParam(button, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, nullptr,
                              sizeof(ink), &ink, QPF_ID2COLORINDEX);
            WinQueryPresParam(button, PP_FONTNAMESIZE, 0, nullptr, sizeof(boxFont) - 1, boxFont, 0);
            return MBID_OK;
        });
    ASSERT_EQ(Show(MB_OK), ULONG(MBID_OK));
    EXPECT_EQ(ink & 0xFFFFFF, WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0));
    EXPECT_STREQ(boxFont, "8.Helv");
}

TEST_F(MessageBoxTest, CaptionIsTheNativeTitle)
{
    struct Case
    {
        PCSZ caption;
        std::string title;
    };
    const std::vector<Case> cases{{"Find Files", "Find Files"}, {nullptr, "Error"}, {"", ""}};
    for (const Case& c : cases)
    {
        std::optional<std::string> title;
        std::optional<platform::driver::headless::NativeRecord> native;
        testkit::AnswerMessageBoxes(
            [&](const MessageBoxShown& box)
            {
                native = testkit::Native(box.hwnd);
                title = testkit::NativeTitle(box.hwnd);
                return MBID_OK;
            });
        EXPECT_EQ(Show(MB_OK, "Text", c.caption), ULONG(MBID_OK));
        EXPECT_EQ(title, c.title);
        ASSERT_TRUE(native);
        EXPECT_TRUE(native->visible);
        EXPECT_EQ(native->style.owner, owner_);
        EXPECT_EQ(LastBox().caption, c.title);
    }
}

TEST_F(MessageBoxTest, BoxIsCentredOnItsOwnerOrTheScreen)
{
    std::optional<RECTL> rect;
    testkit::AnswerMessageBoxes(
        [&](const MessageBoxShown& box)
        {
            rect = testkit::NativeRect(box.hwnd);
            return MBID_OK;
        });
    ASSERT_EQ(Show(MB_OK), ULONG(MBID_OK));
    ASSERT_TRUE(rect);
    EXPECT_NEAR((rect->xLeft + rect->xRight) / 2, 300 + 600 / 2, 1);
    EXPECT_NEAR((rect->yBottom + rect->yTop) / 2, 200 + 400 / 2, 1);

    rect.reset();
    ASSERT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Text", "Caption", kBoxId, MB_OK), ULONG(MBID_OK));
    ASSERT_TRUE(rect);
    const LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    EXPECT_NEAR((rect->xLeft + rect->xRight) / 2, screenCx / 2, 1);
    EXPECT_NEAR((rect->yBottom + rect->yTop) / 2, screenCy / 2, 1);
}

// Dark pixels in the rightmost columns of the upper half of a box: text
// that ran into the margin.
bool InkAtTheRightEdge(HWND box)
{
    WinUpdateWindow(box);
    RECTL rect{};
    WinQueryWindowRect(box, &rect);
    for (LONG y = rect.yTop / 2; y < rect.yTop; ++y)
    {
        for (LONG x = rect.xRight - 8; x < rect.xRight; ++x)
        {
            const auto pixel = pm::BackingPixel(box, x, y);
            if (pixel && (*pixel & 0xFF) < 0x80)
            {
                return true;
            }
        }
    }
    return false;
}

TEST_F(MessageBoxTest, WidthFollowsTheText)
{
    struct Case
    {
        const char* name;
        std::string text;
        LONG minWidth, maxWidth;
        LONG minLines;
    };
    std::string paragraph;
    std::string path = "C:";
    for (int i = 0; i < 40; ++i)
    {
        paragraph += "word ";
        path += "\\FOLDER" + std::to_string(i);
    }
    // The first two cases give the height of one line and of a line more.
    const std::vector<Case> cases{
        {"one short line", "Short.", 240, 240, 1},
        {"lines end at \\n", "One\nTwo\nThree", 240, 240, 3},
        {"a paragraph wraps", paragraph, 400, 480, 2},
        {"a long path breaks where it reaches the edge", "Cannot open " + path + ".", 400, 480, 5},
    };
    LONG oneLine = 0;
    LONG lineStep = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<RECTL> rect;
        bool ink = true;
        testkit::AnswerMessageBoxes(
            [&](const MessageBoxShown& box)
            {
                rect = testkit::NativeRect(box.hwnd);
                ink = InkAtTheRightEdge(box.hwnd);
                return MBID_OK;
            });
        ASSERT_EQ(Show(MB_OK | MB_NOICON, c.text.c_str()), ULONG(MBID_OK));
        ASSERT_TRUE(rect);
        const LONG width = rect->xRight - rect->xLeft;
        const LONG height = rect->yTop - rect->yBottom;
        EXPECT_GE(width, c.minWidth);
        EXPECT_LE(width, c.maxWidth);
        EXPECT_FALSE(ink) << "the text keeps its margin";
        if (oneLine == 0)
        {
            oneLine = height;
            continue;
        }
        if (lineStep == 0)
        {
            lineStep = (height - oneLine) / (c.minLines - 1);
            ASSERT_GT(lineStep, 0);
        }
        EXPECT_GE(1 + (height - oneLine) / lineStep, c.minLines);
    }
}

TEST_F(MessageBoxTest, QuitEndsTheBoxWithCancelAndStays)
{
    testkit::AnswerMessageBoxes(
        [](const MessageBoxShown&)
        {
            WinPostMsg(0, WM_QUIT, nullptr, nullptr);
            return USHORT(0);
        });
    EXPECT_EQ(Show(MB_YESNO), ULONG(MBID_CANCEL));
    EXPECT_TRUE(WinIsWindowEnabled(owner_));
    QMSG qmsg{};
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
}

TEST_F(MessageBoxTest, BoxOnAnotherThread)
{
    std::atomic<TID> boxThread{0};
    std::optional<bool> ownerEnabled;
    testkit::AnswerMessageBoxes(
        [&](const MessageBoxShown& box)
        {
            PID pid = 0;
            TID tid = 0;
            WinQueryWindowProcess(box.hwnd, &pid, &tid);
            boxThread = tid;
            ownerEnabled = WinIsWindowEnabled(owner_) != FALSE;
            return MBID_RETRY;
        });
    std::atomic<ULONG> answer{0};
    std::atomic<bool> done{false};
    pmtest::WindowThread thread(
        [&](HAB, HWND)
        {
            answer = WinMessageBox(HWND_DESKTOP, owner_, "From the worker", "Worker", kBoxId,
                                   MB_RETRYCANCEL | MB_WARNING);
            done = true;
            return true;
        });
    // The owner's thread serves the box's calls while it waits.
    while (!done)
    {
        testkit::WaitIdle(50);
    }
    EXPECT_EQ(answer.load(), ULONG(MBID_RETRY));
    PID pid = 0;
    TID own = 0;
    WinQueryWindowProcess(owner_, &pid, &own);
    EXPECT_NE(boxThread.load(), 0u);
    EXPECT_NE(boxThread.load(), own);
    EXPECT_EQ(ownerEnabled, std::optional<bool>(false));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(WinIsWindowEnabled(owner_));
}

TEST_F(MessageBoxTest, RefusalsAnswerError)
{
    std::atomic<ULONG> noQueue{0};
    std::thread([&noQueue]
                { noQueue = WinMessageBox(HWND_DESKTOP, 0, "Text", "Caption", 1, MB_OK); })
        .join();
    EXPECT_EQ(noQueue.load(), ULONG(MBID_ERROR));

    struct Case
    {
        const char* name;
        HWND parent, owner;
        ULONG style;
    };
    const std::vector<Case> cases{
        {"no such button set", HWND_DESKTOP, 0, 0x0009},
        {"no such icon", HWND_DESKTOP, 0, 0x0050},
        {"no fourth default", HWND_DESKTOP, 0, MB_YESNOCANCEL | 0x0300},
        {"stale owner", HWND_DESKTOP, 0x7FFF0123, MB_OK},
        {"stale parent", 0x7FFF0123, 0, MB_OK},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WinMessageBox(c.parent, c.owner, "Text", "Caption", 1, c.style),
                  ULONG(MBID_ERROR))
            << c.name;
    }
    EXPECT_TRUE(testkit::MessageBoxesShown().empty()) << "none of them showed";
}

// Two boxes at scale 1 and 2, for a person to look at.
TEST_F(MessageBoxTest, PicturesOfAnErrorAndAQuestion)
{
    struct Case
    {
        const char* name;
        ULONG style;
        PCSZ text;
        PCSZ caption;
    };
    const std::vector<Case> cases{
        {"error", MB_OK | MB_ERROR,
         "The file C:\\DATA\\REPORT.TXT cannot be opened.\nIt is in use by another program.",
         "Find Files"},
        {"path", MB_RETRYCANCEL | MB_WARNING,
         "The folder D:\\Projects\\Customers\\2026\\Quarterly-Reports-And-Appendices\\Draft"
         "s\\Scanned cannot be read.",
         "Find Files"},
        {"question", MB_YESNOCANCEL | MB_ICONQUESTION | MB_HELP,
         "The search is still running. Do you want to stop it and close the window? The results "
         "found so far stay in the list.",
         "Find Files"},
    };
    const int displayScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        platform::gpi::SetDisplayScale(scale);
        for (const Case& c : cases)
        {
            bool saved = false;
            const std::string path = testrun::PictureFolder() + "tandrel-msgbox-" + c.name + "-x" +
                                     std::to_string(scale) + ".png";
            testkit::AnswerMessageBoxes(
                [&](const MessageBoxShown& box)
                {
                    saved = testkit::SavePicture(box.hwnd, path);
                    return box.defaultButton;
                });
            Show(c.style, c.text, c.caption);
            EXPECT_TRUE(saved) << path;
        }
    }
    platform::gpi::SetDisplayScale(displayScale);
}

} // namespace
