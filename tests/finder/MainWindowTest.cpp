// The whole program on the headless driver: the main frame, its notebook,
// closing, the stored position, quit signals and the About box.
#include "finder/MainWindow.h"

#include "ProgramFixture.h"
#include "finder/SearchPage.h"
#include "platform/controls.h"
#include "platform/prf.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char* kBanner = "Tandrel";

// Asks the notebook for a tab's text. BOOKTEXT carries the buffer and its length, and the notebook
// writes into the buffer. It starts empty, so a failed query gives an empty string.
std::string TabText(HWND notebook, ULONG pageId)
{
    char text[64] = "";
    BOOKTEXT book{text, sizeof text};
    WinSendMsg(notebook, BKM_QUERYTABTEXT, MPFROMLONG(pageId), MPFROMP(&book));
    return text;
}

// Returns at most 127 characters, as the buffer also holds the closing zero, and an empty string
// if the query writes nothing.
std::string WindowText(HWND hwnd)
{
    char text[128] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

// Adds nothing to ProgramFixture and only gives these tests a suite name of their own.
class MainWindowTest : public ProgramFixture
{
};

TEST_F(MainWindowTest, FrameShowsTheTitleAndThreePagesInTabOrder)
{
    Start();
    EXPECT_EQ(testkit::NativeTitle(frame_).value_or(""), "Tandrel 1.3");
    ASSERT_NE(notebook_, 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(notebook_, BKM_QUERYPAGECOUNT, MPVOID, MPFROMSHORT(BKA_END))),
              3);
    // Tabs and dialog ids are both indexed by page position, so each list needs an entry for every
    // page of the notebook. The tilde marks the mnemonic letter.
    const std::vector<std::string> tabs = {"~Search", "~Results", "~Preferences"};
    const std::vector<USHORT> dialogs = {3002, 3048, 3054};
    ULONG page = 0;
    for (int index = 0; index < kNotebookPageCount; ++index)
    {
        // The first round asks for the first page, each later one for the page after the one just
        // found. The walk thus follows the notebook's own order, which is then checked against
        // notebookPageIds.
        page = LONGFROMMR(WinSendMsg(notebook_, BKM_QUERYPAGEID, MPFROMLONG(page),
                                     MPFROM2SHORT(index == 0 ? BKA_FIRST : BKA_NEXT, 0)));
        SCOPED_TRACE(tabs[std::size_t(index)]);
        // The next step starts from this page, so a 0 must end the walk.
        ASSERT_NE(page, 0u);
        EXPECT_EQ(page, notebookPageIds[index]);
        EXPECT_EQ(TabText(notebook_, page), tabs[std::size_t(index)]);
        const HWND window = HWND(
            LONGFROMMR(WinSendMsg(notebook_, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(page), MPVOID)));
        ASSERT_NE(window, 0u);
        EXPECT_EQ(WinQueryWindowUShort(window, QWS_ID), dialogs[std::size_t(index)]);
    }
    // The walk only queries pages and turns none, so this is still the page shown at the start.
    EXPECT_EQ(TopPage(), notebookPageIds[kSearchPageIndex]);

    // The notebook fills the client.
    RECTL client{};
    RECTL notebook{};
    WinQueryWindowRect(client_, &client);
    WinQueryWindowRect(notebook_, &notebook);
    // Widths and heights are compared, not corners, because WinQueryWindowRect gives each
    // rectangle in the window's own coordinates.
    EXPECT_EQ(notebook.xRight - notebook.xLeft, client.xRight - client.xLeft);
    EXPECT_EQ(notebook.yTop - notebook.yBottom, client.yTop - client.yBottom);

    // A first run shows the whole Search page, with its banner on the status line.
    SWP shown{};
    WinQueryWindowPos(searchPage.hwnd, &shown);
    const SIZEL minimum = SearchPageMinimumSize(searchPage.hwnd);
    EXPECT_GE(shown.cx, minimum.cx);
    EXPECT_GE(shown.cy, minimum.cy);
    char status[128] = "";
    BOOKTEXT statusText{status, sizeof status};
    WinSendMsg(notebook_, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(notebookPageIds[kSearchPageIndex]),
               MPFROMP(&statusText));
    EXPECT_STREQ(status, kBanner);

    testkit::SavePicture(frame_, testrun::PictureFolder() + "tandrel-mainwindow-x1.png");
    EXPECT_EQ(Close(), 0);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(MainWindowTest, TheUserTurnsThePagesWithTheKeyboard)
{
    Start();
    // The main client has the focus first; Tab takes it into the notebook.
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    // Any control inside the notebook may hold the focus, so the test asks for a child and not for
    // one particular window.
    EXPECT_TRUE(WinIsChild(WinQueryFocus(HWND_DESKTOP), notebook_));
    // Alt+R is the mnemonic of the tab "~Results".
    testkit::KeyChar(U'r', KC_ALT);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(TopPage(), notebookPageIds[kResultsPageIndex]);
    testkit::Key(VK_PAGEDOWN, KC_CTRL);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(TopPage(), notebookPageIds[kPreferencesPageIndex]);
    // Two pages back, from the third to the first. Both keys may queue up, since only the final
    // page is checked.
    testkit::Key(VK_PAGEUP, KC_CTRL);
    testkit::Key(VK_PAGEUP, KC_CTRL);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(TopPage(), notebookPageIds[kSearchPageIndex]);
    EXPECT_EQ(Close(), 0);
}

TEST_F(MainWindowTest, ResizingTheFrameResizesTheNotebook)
{
    Start();
    // With SWP_SIZE alone the position and the z-order arguments are ignored, so the zeros do not
    // move the frame.
    WinSetWindowPos(frame_, 0, 0, 0, 700, 520, SWP_SIZE);
    ASSERT_TRUE(testkit::WaitIdle());
    RECTL client{};
    RECTL notebook{};
    WinQueryWindowRect(client_, &client);
    WinQueryWindowRect(notebook_, &notebook);
    // The client is smaller than the frame by borders and title, so the notebook is measured
    // against the client and not against 700 by 520.
    EXPECT_EQ(notebook.xRight - notebook.xLeft, client.xRight - client.xLeft);
    EXPECT_EQ(notebook.yTop - notebook.yBottom, client.yTop - client.yBottom);
    EXPECT_EQ(Close(), 0);
}

TEST_F(MainWindowTest, ClosingStoresThePositionAndTheNextRunRestoresIt)
{
    Start();
    WinSetWindowPos(frame_, 0, 37, 29, 640, 480, SWP_MOVE | SWP_SIZE);
    ASSERT_TRUE(testkit::WaitIdle());
    // The position is read back and not taken from the numbers above, so any adjustment of the
    // request is part of what the next run must restore.
    SWP before{};
    WinQueryWindowPos(frame_, &before);
    EXPECT_EQ(Close(), 0);
    ULONG size = 0;
    // Asked only after Close, because closing is what stores the position.
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Tandrel", "DLGMain", &size));
    EXPECT_GT(size, 0u);

    // A second run within the same test. It reads the profile the first run wrote, and frame_ must
    // now stand for the new window.
    Start();
    SWP after{};
    WinQueryWindowPos(frame_, &after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);
    EXPECT_EQ(Close(), 0);
}

TEST_F(MainWindowTest, QuitSignalClosesAsTheCloseButtonDoes)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(signal);
        Start();
        // The signal goes to the test's own process, as the program runs inside it. A signal left
        // to its default action would end the whole test run.
        ASSERT_EQ(kill(getpid(), signal), 0);
        // Join only waits for the program to end. Close would hide a signal that had no effect.
        EXPECT_EQ(Join(), 0);
        ULONG size = 0;
        EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Tandrel", "DLGMain", &size));
        // Null data deletes the key. Without this, the next round would find the entry of the
        // round before and pass even if its own signal stored nothing.
        PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "DLGMain", nullptr, 0);
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(MainWindowTest, AboutBoxClosesByOkOnlyAndEnablesAboutAgain)
{
    Start();
    const HWND about = WinWindowFromID(searchPage.hwnd, 3038);
    ASSERT_NE(about, 0u);
    RECTL button{};
    WinQueryWindowRect(about, &button);
    // The rectangle starts at 0,0, so half of its right and top edges is the middle of the button.
    ASSERT_TRUE(testkit::Click(about, button.xRight / 2, button.yTop / 2));
    const HWND box = WaitModal(1);
    ASSERT_NE(box, 0u);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(testkit::NativeTitle(box).value_or(""), "About Tandrel");
    EXPECT_EQ(WindowText(WinWindowFromID(box, 3041)), "Tandrel 1.3");
    EXPECT_EQ(WindowText(WinWindowFromID(box, DID_OK)), "~OK");
    // While the box is open its button is disabled, so a second box cannot be opened from it.
    EXPECT_FALSE(WinIsWindowEnabled(about));
    testkit::SavePicture(box, testrun::PictureFolder() + "tandrel-about-x1.png");

    // Esc normally cancels a dialog. This one has to stay open, which the check for a living
    // window shows.
    testkit::Key(VK_ESC);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(WinIsWindow(0, box));

    const HWND ok = WinWindowFromID(box, DID_OK);
    // Kept for the end of the test, where the OK button of the second box is clicked at the same
    // point.
    RECTL rect{};
    WinQueryWindowRect(ok, &rect);
    ASSERT_TRUE(testkit::Click(ok, rect.xRight / 2, rect.yTop / 2));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_FALSE(WinIsWindow(0, box));
    EXPECT_TRUE(WinIsWindowEnabled(about));

    // OK is the default button: Enter closes the box too.
    ASSERT_TRUE(testkit::Click(about, button.xRight / 2, button.yTop / 2));
    const HWND again = WaitModal(2);
    ASSERT_NE(again, 0u);
    ASSERT_TRUE(testkit::WaitIdle());
    testkit::Key(VK_NEWLINE);
    ASSERT_TRUE(testkit::WaitIdle());
    // The result is stored before it is checked, because the branch below needs it too: if Enter
    // did not close the box, a click on OK does. Otherwise the open modal box would stand in the
    // way of Close.
    const bool closedByEnter = !WinIsWindow(0, again);
    EXPECT_TRUE(closedByEnter);
    if (!closedByEnter)
    {
        ASSERT_TRUE(testkit::Click(WinWindowFromID(again, DID_OK), rect.xRight / 2, rect.yTop / 2));
        ASSERT_TRUE(testkit::WaitIdle());
    }
    EXPECT_TRUE(WinIsWindowEnabled(about));
    EXPECT_EQ(Close(), 0);
}

} // namespace
