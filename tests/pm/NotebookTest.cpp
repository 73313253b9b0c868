// The notebook (WC_NOTEBOOK): turning pages by tab, mnemonic, page keys and
// arrows; only the top page shown; page windows sized to the page area; the
// status line of each page; what the owner is told; bad page ids; a status
// line written from another thread; and pictures of its looks.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "testing/TestKit.h"

#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr PCSZ kOwnerClass = "NotebookTestOwner";
constexpr PCSZ kPageClass = "NotebookTestPage";
// The notebooks made by MakeBook share this id, and OwnerProc uses it to tell their notifications
// from those of other controls.
constexpr USHORT kBookId = 41;
constexpr LONG kBookCx = 460;
constexpr LONG kBookCy = 320;
// Set explicitly in MakeBook, so that TabCentre and the pixel checks can work out where each tab
// lies.
constexpr LONG kTabCx = 120;
constexpr LONG kTabCy = 32;
// Major pages with a status line, sized by the notebook.
// AutoSizedPagesFillThePageAreaAlsoAfterAResize leaves out the sizing flag for one page to
// compare.
constexpr USHORT kPageStyle = BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE;
constexpr USHORT kFirstItem = 1; // the ids of the items on each page
constexpr USHORT kSecondItem = 2;

struct Selected
{
    // Page ids as the notification gave them. from is 0 if there was no top page before, as after
    // the first insertion or after the top page was deleted.
    ULONG from;
    ULONG to;
    ULONG topDuringCall; // what the notebook answered for BKA_TOP meanwhile
    bool toVisible;      // whether the new page's window was visible meanwhile
    // Lets a test compare the whole history in one EXPECT_EQ, so an extra, missing or reordered
    // notification fails as well.
    bool operator==(const Selected&) const = default;
};

std::vector<Selected> gSelected;
// The application data of each deleted page, in order of deletion. The tests attach no data and
// use the number of entries.
std::vector<ULONG> gDeleted;
int gKeysDown = 0; // WM_CHARs of keys going down that reached the owner

using Fixture = pmtest::ControlFixture<>;

// Goes through an integer of pointer width, since a pointer cannot be cast straight to a narrower
// handle on a 64-bit platform.
HWND WindowOf(MRESULT mr)
{
    return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(mr));
}

// Signed, so that error answers such as BOOKERR_INVALID_PARAMETERS compare directly. Page ids pass
// through it too and are converted back to ULONG by the callers.
LONG Answer(MRESULT mr)
{
    return static_cast<LONG>(reinterpret_cast<std::intptr_t>(mr));
}

// Records what the notebook tells its owner. On a page change it also asks the notebook for its
// state while the notification is still running, which is how the tests can tell that the turn was
// complete before the owner heard of it.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == kBookId && SHORT2FROMMP(mp1) == BKN_PAGESELECTED)
        {
            const auto* note = static_cast<const PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2));
            // Sent back to the notebook from inside its own notification, so the notebook must
            // already answer with the new page here.
            const ULONG top = LONGFROMMR(
                WinSendMsg(note->hwndBook, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0)));
            const HWND window = WindowOf(WinSendMsg(note->hwndBook, BKM_QUERYPAGEWINDOWHWND,
                                                    MPFROMLONG(LONG(note->ulPageIdNew)), nullptr));
            // The values are copied out of the notification structure. A page without a window
            // gives a handle of 0 and is recorded as not visible.
            gSelected.push_back({note->ulPageIdCur, note->ulPageIdNew, top,
                                 window != 0 && WinIsWindowVisible(window) != FALSE});
        }
        if (SHORT1FROMMP(mp1) == kBookId && SHORT2FROMMP(mp1) == BKN_PAGEDELETED)
        {
            const auto* note = static_cast<const DELETENOTIFY*>(PVOIDFROMMP(mp2));
            gDeleted.push_back(
                static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(note->pAppPageData)));
        }
        return nullptr;
    case WM_CHAR:
        // A key press arrives as one message for going down and another for coming up. Counting
        // those without KC_KEYUP gives 1 for each press.
        gKeysDown += (SHORT1FROMMP(mp1) & KC_KEYUP) == 0 ? 1 : 0;
        // FALSE says that the key was not used.
        return MRFROMLONG(FALSE);
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

// A page: a plain window with the dialog background; its items are children.
MRESULT PageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PAINT)
    {
        const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL own{};
        WinQueryWindowRect(hwnd, &own);
        // Switches the presentation space to RGB colours. WinQuerySysColor returns an RGB value,
        // which WinFillRect would otherwise take for a colour index.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        WinFillRect(hps, &own, WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Builds notebooks with fixed measurements, so that tests can click and read pixels at computed
// places. Most tests call MakeBook, then MakeThreePages, and then compare Top and Visible after
// each input. pages_ and ids_ are valid once MakeThreePages or the test itself has filled them.
class NotebookTest : public Fixture
{
protected:
    // The owner is large enough for the default book: 20 + 460 = 480 of 500 across and 20 + 320 =
    // 340 of 360 up.
    NotebookTest() : Fixture({kOwnerClass, OwnerProc, 40, 40, 500, 360}) {}

    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kPageClass, PageProc, 0, 0));
        // These records are globals and outlive a test, so each test starts by emptying them.
        gSelected.clear();
        gDeleted.clear();
        gKeysDown = 0;
    }

    HWND MakeBook(ULONG style = BKS_MAJORTABBOTTOM | BKS_BACKPAGESBR | BKS_SPIRALBIND,
                  HWND parent = 0, LONG x = 20, LONG y = 20, LONG cx = kBookCx, LONG cy = kBookCy)
    {
        // The same window becomes parent and owner. As owner it receives the notebook's WM_CONTROL
        // messages, so a parent passed in should belong to a class that uses OwnerProc if they are
        // to be recorded.
        const HWND within = parent != 0 ? parent : owner_;
        const HWND book = WinCreateWindow(within, WC_NOTEBOOK, "", WS_VISIBLE | style, x, y, cx, cy,
                                          within, HWND_TOP, kBookId, nullptr, nullptr);
        // Tabs and page buttons get fixed sizes here. The click positions in TabCentre and in the
        // page button test follow from 120 x 32 and 25 x 20.
        WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(kTabCx, kTabCy),
                   MPFROMSHORT(BKA_MAJORTAB));
        WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(25, 20), MPFROMSHORT(BKA_PAGEBUTTON));
        return book;
    }

    // A page window as the program makes one: a hidden window of the
    // desktop without an owner, with a push button and an entry field.
    HWND MakePage(PCSZ buttonText = "~Go!")
    {
        // The size of 300 x 200 matters for a page that is not sized automatically: the resize
        // test expects to find it unchanged.
        const HWND page = WinCreateWindow(HWND_DESKTOP, kPageClass, "", 0, 0, 0, 300, 200, 0,
                                          HWND_TOP, 0, nullptr, nullptr);
        // Each item is put at the bottom of the z-order, so the button comes before the entry
        // field. That makes kFirstItem the one that gets the focus when the page is entered.
        WinCreateWindow(page, WC_BUTTON, buttonText, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10,
                        10, 80, 26, page, HWND_BOTTOM, kFirstItem, nullptr, nullptr);
        WinCreateWindow(page, WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP, 100, 12, 120, 22, page,
                        HWND_BOTTOM, kSecondItem, nullptr, nullptr);
        return page;
    }

    // An after of 0 puts the page at the front; any other id puts the new page right behind that
    // one. The result is the id of the new page, or 0 if the notebook refused.
    ULONG Insert(HWND book, ULONG after, USHORT style = kPageStyle)
    {
        return Answer(WinSendMsg(book, BKM_INSERTPAGE, MPFROMLONG(LONG(after)),
                                 MPFROM2SHORT(style, after == 0 ? BKA_FIRST : BKA_NEXT)));
    }

    // Three pages as the main window has them.
    void MakeThreePages(HWND book)
    {
        const std::array<PCSZ, 3> tabs{"~Search", "~Results", "~Preferences"};
        ULONG after = 0;
        for (std::size_t i = 0; i < 3; ++i)
        {
            pages_[i] = MakePage();
            ids_[i] = Insert(book, after);
            // Inside a helper an ASSERT leaves just the helper. The test itself goes on, with the
            // failure recorded.
            ASSERT_NE(ids_[i], 0u);
            WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(ids_[i])),
                       MPFROMHWND(pages_[i]));
            WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(LONG(ids_[i])), MPFROMP(tabs[i]));
            // Each page is inserted behind the one before, which keeps the order of the tabs the
            // same as that of the arrays.
            after = ids_[i];
        }
        ASSERT_TRUE(testkit::WaitIdle());
        // Inserting the first page already reports a new top page. It is dropped here, so a test
        // finds just the turns it caused.
        gSelected.clear();
    }

    // For BKA_TOP no page has to be named, so mp1 is null. An empty notebook answers 0.
    static ULONG Top(HWND book)
    {
        return Answer(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0)));
    }

    // Which of the three pages' windows are visible.
    std::array<bool, 3> Visible() const
    {
        std::array<bool, 3> visible{};
        for (std::size_t i = 0; i < 3; ++i)
        {
            visible[i] = WinIsWindowVisible(pages_[i]) != FALSE;
        }
        return visible;
    }

    // Builds the expected value for Visible: index 1 gives false, true, false. Comparing all three
    // also catches an old page that was left showing.
    std::array<bool, 3> OnlyVisible(std::size_t index) const
    {
        std::array<bool, 3> visible{};
        visible[index] = true;
        return visible;
    }

    static POINTL TabCentre(std::size_t index)
    {
        // Bottom tabs start a little in from the book's left edge, right
        // under the sheet.
        return POINTL{2 + 8 + LONG(index) * kTabCx + kTabCx / 2, 2 + kTabCy / 2};
    }

    // The item ids repeat on each page, so an item can be found only through its page window.
    HWND Item(std::size_t page, USHORT id) const { return WinWindowFromID(pages_[page], id); }

    // The buffer and its size travel in the BOOKTEXT structure. The zeroed buffer yields an empty
    // string for a page without a text.
    static std::string StatusOf(HWND book, ULONG id)
    {
        char text[128] = {};
        BOOKTEXT query{text, sizeof(text)};
        WinSendMsg(book, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(LONG(id)), MPFROMP(&query));
        return text;
    }

    std::array<HWND, 3> pages_{};
    std::array<ULONG, 3> ids_{};
};

TEST_F(NotebookTest, ClickingATabTurnsToItsPageAndOnlyTheTopPageIsShown)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    EXPECT_EQ(Top(book), ids_[0]);
    EXPECT_EQ(Visible(), OnlyVisible(0));
    // Starts at the far end and finishes on the first page, so each of the three clicks is a real
    // change and gives one record in gSelected.
    for (std::size_t index : {2u, 1u, 0u})
    {
        const POINTL at = TabCentre(index);
        ASSERT_TRUE(testkit::Click(book, at.x, at.y));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Top(book), ids_[index]);
        EXPECT_EQ(Visible(), OnlyVisible(index));
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), book) << "a clicked tab takes the focus";
    }
    // Each record reads from, to, top page during the call, and new window visible. The third
    // value equals the second, so the owner is told after the turn.
    EXPECT_EQ(gSelected, (std::vector<Selected>{{ids_[0], ids_[2], ids_[2], true},
                                                {ids_[2], ids_[1], ids_[1], true},
                                                {ids_[1], ids_[0], ids_[0], true}}));
    // The page windows became the notebook's children, none was destroyed.
    for (HWND page : pages_)
    {
        EXPECT_EQ(WinQueryWindow(page, QW_PARENT), book);
    }
}

TEST_F(NotebookTest, MnemonicsTurnPages)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    // From inside a page, Alt and the letter turn and the focus follows into
    // the new page; the plain letter is the page's own.
    WinSetFocus(HWND_DESKTOP, Item(0, kSecondItem));
    // P is the mnemonic of the Preferences tab, but with the focus in an entry field the plain
    // letter is ordinary typing and must not turn the page.
    testkit::KeyChar(U'p');
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[0]);
    testkit::KeyChar(U'r', KC_ALT);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[1]);
    EXPECT_EQ(Visible(), OnlyVisible(1));
    // The old focus window went out of sight with its page, so the focus has to move to the first
    // item of the new one.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(1, kFirstItem));
    // With the focus on the tabs, the letter alone turns, and the focus stays.
    WinSetFocus(HWND_DESKTOP, book);
    // A capital letter, where the lower case was typed before: the mnemonic is found in either
    // case.
    testkit::KeyChar(U'P');
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[2]);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), book);
    testkit::KeyChar(U's', KC_ALT);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[0]);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), book);
}

TEST_F(NotebookTest, PageKeysTurnFromAnywhereInThePagesAndArrowsOnTheTabs)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    WinSetFocus(HWND_DESKTOP, Item(0, kSecondItem));
    struct Case
    {
        USHORT vk;
        USHORT kc;
        bool onTabs; // the focus is on the tab row, else in the top page
        std::size_t expected;
    };
    // The cases build on each other, each starting from the page and focus that the previous one
    // left. Adding or moving one changes what the later ones should expect.
    const Case cases[] = {
        {VK_PAGEDOWN, KC_CTRL, false, 1},
        {VK_PAGEDOWN, KC_CTRL, false, 2},
        {VK_PAGEDOWN, KC_CTRL, false, 2}, // the last page stays
        {VK_PAGEUP, KC_CTRL, false, 1},
        {VK_LEFT, 0, true, 0},
        {VK_LEFT, 0, true, 0},
        {VK_RIGHT, 0, true, 1},
        {VK_END, 0, true, 2},
        {VK_HOME, 0, true, 0},
        {VK_PAGEDOWN, KC_CTRL, true, 1},
    };
    for (const Case& c : cases)
    {
        if (c.onTabs)
        {
            WinSetFocus(HWND_DESKTOP, book);
        }
        testkit::Key(c.vk, c.kc);
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Top(book), ids_[c.expected]) << "key " << c.vk;
        EXPECT_EQ(Visible(), OnlyVisible(c.expected)) << "key " << c.vk;
        // A turn made from the tabs leaves the focus on the notebook, while a turn made from
        // inside a page takes it to the first item of the new page.
        const HWND expectedFocus = c.onTabs ? book : Item(c.expected, kFirstItem);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), expectedFocus) << "key " << c.vk;
    }
    // Tab leaves the tabs for the top page's first item.
    WinSetFocus(HWND_DESKTOP, book);
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    // Page 1 is on top because the last case of the table ended there.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(1, kFirstItem));
}

TEST_F(NotebookTest, TheTabRowWithTheFocusShowsAFocusFrameOnTheTopTab)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(LONG(ids_[1])), nullptr);
    const LONG text = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0);
    // Dots of the frame's upper line, 4 pixels below the tab's upper edge, in
    // the owner's coordinates; the tab text stays clear of it.
    auto framePixels = [&](std::size_t tab)
    {
        EXPECT_TRUE(testkit::WaitIdle());
        // For tab 1 this gives left = 20 + 2 + 8 + 120 = 150 and y = 20 + 2 + 32 - 4 = 50. The
        // leading 20 is the book's place in its owner, whose pixels are read.
        const LONG left = 20 + 2 + 8 + LONG(tab) * kTabCx;
        const LONG y = 20 + 2 + kTabCy - 4;
        int dots = 0;
        // Five columns are left out at each end, which leaves 110. The line is dotted, so the
        // checks ask for more than 20 hits and not for a full row.
        for (LONG x = left + 5; x < left + kTabCx - 5; ++x)
        {
            const std::optional<ULONG> pixel = pm::BackingPixel(owner_, x, y);
            dots += pixel && LONG(*pixel & 0xFFFFFF) == text ? 1 : 0;
        }
        return dots;
    };
    WinSetFocus(HWND_DESKTOP, Item(1, kFirstItem));
    EXPECT_EQ(framePixels(1), 0);
    WinSetFocus(HWND_DESKTOP, book);
    EXPECT_GT(framePixels(1), 20);
    EXPECT_EQ(framePixels(0), 0);
    // The arrow turns to the previous page while the focus stays on the tabs, so the frame has to
    // move from tab 1 to tab 0 and be erased at its old place.
    testkit::Key(VK_LEFT);
    EXPECT_GT(framePixels(0), 20);
    EXPECT_EQ(framePixels(1), 0);
}

// Dialog pages have the dialog manager's keys; what they leave reaches the
// notebook, although the pages have no owner.
TEST_F(NotebookTest, DialogPagesKeepTheirOwnKeysAndLeaveThePageKeysToTheNotebook)
{
    constexpr USHORT kPageDialog = 700;
    constexpr USHORT kName = 701;
    constexpr USHORT kField = 702;
    const HWND book = MakeBook();
    const std::array<PCSZ, 3> tabs{"~Search", "~Results", "~Preferences"};
    ULONG after = 0;
    for (std::size_t i = 0; i < 3; ++i)
    {
        // The same dialog template is loaded for each page, with an owner of 0. Control ids are
        // therefore the same on all three pages, and each lookup must go through the right page.
        pages_[i] = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, kPageDialog, nullptr);
        ASSERT_NE(pages_[i], 0u);
        ids_[i] = Insert(book, after);
        WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(ids_[i])), MPFROMHWND(pages_[i]));
        WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(LONG(ids_[i])), MPFROMP(tabs[i]));
        after = ids_[i];
    }
    ASSERT_TRUE(testkit::WaitIdle());
    const HWND field = WinWindowFromID(pages_[0], kField);
    WinSetFocus(HWND_DESKTOP, field);
    // Alt+N is the page's own check box, not a tab.
    testkit::KeyChar(U'n', KC_ALT);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[0]);
    // The mnemonic took the focus to the page's own control, so the dialog had the key first and
    // the notebook did not turn.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(pages_[0], kName));
    // The arrows move within the page.
    testkit::Key(VK_DOWN);
    ASSERT_TRUE(testkit::WaitIdle());
    // The arrow keys turn pages when the focus is on the tabs, but within a dialog page they must
    // leave the top page as it is.
    EXPECT_EQ(Top(book), ids_[0]);
    WinSetFocus(HWND_DESKTOP, field);
    testkit::Key(VK_PAGEDOWN, KC_CTRL);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[1]);
    EXPECT_EQ(Visible(), OnlyVisible(1));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(pages_[1], kName));
    testkit::KeyChar(U'p', KC_ALT);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[2]);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(pages_[2], kName));
    // A detached page goes back to its own procedure and hears nothing more.
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(ids_[2])), MPFROMHWND(0));
    WinShowWindow(pages_[2], TRUE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(pages_[2], kField));
    // On an attached page this key would turn back to page 1. The window is detached now, so the
    // top page must stay at page 2.
    testkit::Key(VK_PAGEUP, KC_CTRL);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[2]);
}

// A page the notebook owns passes its keys on by itself; they come once.
TEST_F(NotebookTest, KeysOfPagesTheNotebookOwnsComeOnce)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    for (HWND page : pages_)
    {
        // With an owner set, a page's default handling passes unused keys up to the notebook. If
        // the notebook also picked the same keys up by another way, each would count twice.
        WinSetOwner(page, book);
    }
    WinSetFocus(HWND_DESKTOP, Item(0, kFirstItem));
    testkit::Key(VK_PAGEDOWN, KC_CTRL);
    ASSERT_TRUE(testkit::WaitIdle());
    // Two steps instead of one would have ended on page 2, so page 1 shows that the key was
    // handled a single time.
    EXPECT_EQ(Top(book), ids_[1]);
    // The notebook used the key, so it did not travel on to the owner.
    EXPECT_EQ(gKeysDown, 0);
    testkit::Key(VK_F2);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(gKeysDown, 1) << "the notebook's owner hears a key nobody took once";
    // Without an owner the page's keys reach the notebook's owner all the same.
    WinSetOwner(pages_[1], 0);
    testkit::Key(VK_F2);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(gKeysDown, 2);
}

TEST_F(NotebookTest, PageButtonsTurnToThePreviousAndNextPage)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    // The page buttons stand at the right end of the status row, next last.
    const LONG right = kBookCx - 2 - 6 - 1 - 3; // book edge, back pages, border, gap
    const LONG y = 2 + kTabCy + 1 + 13;
    // Half a button of 25 in from the edge gives x = 436. The other button lies one button and a
    // gap of 2 further left, at x = 448 - 25 - 2 - 12 = 409. Both are at y = 2 + 32 + 1 + 13 = 48.
    const POINTL next{right - 12, y};
    const POINTL previous{right - 25 - 2 - 12, y};
    ASSERT_TRUE(testkit::Click(book, next.x, next.y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[1]);
    ASSERT_TRUE(testkit::Click(book, next.x, next.y));
    // The first of these two clicks reaches the last page; the second must neither wrap round nor
    // do anything else.
    ASSERT_TRUE(testkit::Click(book, next.x, next.y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[2]);
    ASSERT_TRUE(testkit::Click(book, previous.x, previous.y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[1]);
    // A press that leaves the button before the release does nothing.
    ASSERT_TRUE(testkit::PressButton(book, previous.x, previous.y));
    // The buttons are 20 high, so 60 above the press is well outside.
    ASSERT_TRUE(testkit::ReleaseButton(book, previous.x, previous.y + 60));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Top(book), ids_[1]);
}

TEST_F(NotebookTest, AutoSizedPagesFillThePageAreaAlsoAfterAResize)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    const HWND fixed = MakePage();
    // No BKA_AUTOPAGESIZE here, so the notebook must leave this window's size alone, also when the
    // book is resized.
    const ULONG fixedId = Insert(book, ids_[2], BKA_MAJOR);
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(fixedId)), MPFROMHWND(fixed));
    ASSERT_TRUE(testkit::WaitIdle());
    SWP before{};
    WinQueryWindowPos(pages_[1], &before);
    // Checks the page area roughly, without fixing its exact borders: inside the book, above the
    // tab row, and more than half the book each way.
    EXPECT_GT(before.cx, kBookCx / 2);
    EXPECT_GT(before.cy, kBookCy / 2);
    EXPECT_GE(before.x, 0);
    EXPECT_LE(before.x + before.cx, kBookCx);
    EXPECT_GE(before.y, kTabCy);
    EXPECT_LE(before.y + before.cy, kBookCy);

    WinSetWindowPos(book, 0, 0, 0, kBookCx - 100, kBookCy - 60, SWP_SIZE);
    ASSERT_TRUE(testkit::WaitIdle());
    for (HWND page : pages_)
    {
        SWP after{};
        WinQueryWindowPos(page, &after);
        // The borders keep their width, so the page must shrink by exactly as much as the book,
        // 100 across and 60 up. The pages that are not on top are checked too, since they have to
        // fit when they are turned to later.
        EXPECT_EQ(after.cx, before.cx - 100);
        EXPECT_EQ(after.cy, before.cy - 60);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
    }
    // The page area can be computed from the window and back.
    SWP page{};
    WinQueryWindowPos(pages_[1], &page);
    // The book's new outline, 360 x 260. TRUE turns it into the page area, which must match the
    // real page window, and FALSE turns the result back into the outline.
    RECTL rect{0, 0, kBookCx - 100, kBookCy - 60};
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(book, BKM_CALCPAGERECT, MPFROMP(&rect), MPFROMLONG(TRUE))));
    EXPECT_EQ(rect.xLeft, page.x);
    EXPECT_EQ(rect.yBottom, page.y);
    EXPECT_EQ(rect.xRight - rect.xLeft, page.cx);
    EXPECT_EQ(rect.yTop - rect.yBottom, page.cy);
    WinSendMsg(book, BKM_CALCPAGERECT, MPFROMP(&rect), MPFROMLONG(FALSE));
    EXPECT_EQ(rect.xRight - rect.xLeft, kBookCx - 100);
    EXPECT_EQ(rect.yTop - rect.yBottom, kBookCy - 60);

    SWP fixedPos{};
    WinQueryWindowPos(fixed, &fixedPos);
    EXPECT_EQ(fixedPos.cx, 300) << "a page without BKA_AUTOPAGESIZE keeps its size";
    EXPECT_EQ(fixedPos.cy, 200);
}

TEST_F(NotebookTest, EachPageHasItsOwnStatusLine)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(ids_[0])),
               MPFROMP("Searching Files..."));
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(ids_[1])), MPFROMP("12 Files found"));
    EXPECT_EQ(StatusOf(book, ids_[0]), "Searching Files...");
    EXPECT_EQ(StatusOf(book, ids_[1]), "12 Files found");
    EXPECT_EQ(StatusOf(book, ids_[2]), "");
    // What the status line shows: text pixels for the pages with a text.
    auto inkOnStatusLine = [&]()
    {
        EXPECT_TRUE(testkit::WaitIdle());
        // The lower edge of the status row in the owner's coordinates: 20 + 2 + 32 + 1 = 55. The
        // loops below look at rows 59 to 76 and columns 30 to 219, clear of the borders and of the
        // page buttons.
        const LONG y0 = 20 + 2 + kTabCy + 1;
        int ink = 0;
        for (LONG y = y0 + 4; y < y0 + 22; ++y)
        {
            for (LONG x = 20 + 10; x < 20 + 200; ++x)
            {
                const std::optional<ULONG> pixel = pm::BackingPixel(owner_, x, y);
                // Any colour but 0xF3F3F3 counts as ink, so this test depends on that background
                // colour of the status line.
                ink += pixel && (*pixel & 0xFFFFFF) != 0xF3F3F3 ? 1 : 0;
            }
        }
        return ink;
    };
    EXPECT_GT(inkOnStatusLine(), 20);
    // Page 2 has no text, so the line drawn for page 0 must be wiped when the page turns.
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(LONG(ids_[2])), nullptr);
    EXPECT_EQ(inkOnStatusLine(), 0);
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(LONG(ids_[1])), nullptr);
    EXPECT_GT(inkOnStatusLine(), 20);
    // A null text clears it.
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(ids_[1])), nullptr);
    EXPECT_EQ(StatusOf(book, ids_[1]), "");
    EXPECT_EQ(inkOnStatusLine(), 0);
}

TEST_F(NotebookTest, StatusLinesShowNamesAsTheyRead)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    ExpectNamesDrawnAsTheyRead(book,
                               [&](const std::string& name)
                               {
                                   const std::string status = "Searching T:\\DOCS\\" + name;
                                   WinSendMsg(book, BKM_SETSTATUSLINETEXT,
                                              MPFROMLONG(LONG(ids_[0])), MPFROMP(status.c_str()));
                                   // This ASSERT ends the lambda alone; the drawing check in
                                   // ExpectNamesDrawnAsTheyRead still runs for the name.
                                   ASSERT_EQ(StatusOf(book, ids_[0]), status);
                               });
}

TEST_F(NotebookTest, TheOwnerHearsOfEveryNewTopPageAfterItIsShown)
{
    const HWND book = MakeBook();
    const HWND page = MakePage();
    const ULONG first = Insert(book, 0);
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(first)), MPFROMHWND(page));
    // This page never gets a window, so its record in gSelected shows false for visible.
    const ULONG second = Insert(book, first);
    // Goes in front of the first page, so the order becomes before, first, second. The top page is
    // still first, as the next check shows.
    const ULONG before = Answer(WinSendMsg(book, BKM_INSERTPAGE, MPFROMLONG(LONG(first)),
                                           MPFROM2SHORT(kPageStyle, BKA_PREV)));
    // Inserting the first page makes it the top page; later ones do not.
    EXPECT_EQ(gSelected, (std::vector<Selected>{{0, first, first, false}}));
    EXPECT_EQ(Answer(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_FIRST, 0))),
              LONG(before));
    gSelected.clear();
    // Turning to the page that is already on top succeeds, although nothing is sent to the owner.
    EXPECT_EQ(Answer(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(LONG(first)), nullptr)), TRUE);
    EXPECT_TRUE(gSelected.empty()) << "turning to the top page changes nothing";
    EXPECT_EQ(Answer(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(LONG(second)), nullptr)), TRUE);
    // Deleting the top page brings up the page after it, else the one before.
    EXPECT_EQ(
        Answer(WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(LONG(second)), MPFROMSHORT(BKA_SINGLE))),
        TRUE);
    // The turn gives the first record. Deleting second, the last page, then brings first back, and
    // from is 0 because the page that was left no longer exists. The visible flag is true this
    // time, since first has a window.
    EXPECT_EQ(gSelected,
              (std::vector<Selected>{{first, second, second, false}, {0, first, first, true}}));
    EXPECT_EQ(Answer(WinSendMsg(book, BKM_QUERYPAGECOUNT, nullptr, MPFROMSHORT(BKA_END))), 2);
    EXPECT_NE(WinIsWindow(hab_, page), FALSE);
    EXPECT_EQ(Answer(WinSendMsg(book, BKM_DELETEPAGE, nullptr, MPFROMSHORT(BKA_ALL))), TRUE);
    EXPECT_EQ(Top(book), 0u);
    // One page was deleted singly and the remaining two by BKA_ALL, which makes three
    // notifications.
    EXPECT_EQ(gDeleted.size(), 3u);
    EXPECT_NE(WinIsWindow(hab_, page), FALSE) << "deleting a page keeps its window";
    EXPECT_EQ(WinIsWindowVisible(page), FALSE);
}

TEST_F(NotebookTest, BadPageIdsAreAnsweredWithErrors)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    // Well above the highest id this notebook has given out, so it names no page.
    const ULONG bad = ids_[2] + 1000;
    const MPARAM id = MPFROMLONG(LONG(bad));
    struct Case
    {
        ULONG msg;
        MPARAM mp1;
        MPARAM mp2;
        // Failed queries answer BOOKERR_INVALID_PARAMETERS, failed insertions 0, and the other
        // refused messages FALSE. The table also holds valid page ids with an unusable window,
        // among them the notebook itself.
        LONG expected;
    };
    const Case cases[] = {
        {BKM_QUERYPAGEID, id, MPFROM2SHORT(BKA_NEXT, 0), BOOKERR_INVALID_PARAMETERS},
        {BKM_QUERYPAGEID, id, MPFROM2SHORT(BKA_PREV, 0), BOOKERR_INVALID_PARAMETERS},
        {BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(0x4000, 0), BOOKERR_INVALID_PARAMETERS},
        {BKM_QUERYPAGECOUNT, id, MPFROMSHORT(BKA_END), BOOKERR_INVALID_PARAMETERS},
        {BKM_QUERYPAGEWINDOWHWND, id, nullptr, BOOKERR_INVALID_PARAMETERS},
        {BKM_QUERYPAGEDATA, id, nullptr, BOOKERR_INVALID_PARAMETERS},
        {BKM_QUERYTABBITMAP, id, nullptr, BOOKERR_INVALID_PARAMETERS},
        {BKM_QUERYTABTEXT, id, nullptr, BOOKERR_INVALID_PARAMETERS},
        {BKM_INSERTPAGE, id, MPFROM2SHORT(kPageStyle, BKA_NEXT), 0},
        {BKM_INSERTPAGE, nullptr, MPFROM2SHORT(kPageStyle, 0x4000), 0},
        {BKM_DELETEPAGE, id, MPFROMSHORT(BKA_SINGLE), FALSE},
        {BKM_TURNTOPAGE, id, nullptr, FALSE},
        {BKM_TURNTOPAGE, nullptr, nullptr, FALSE},
        {BKM_SETPAGEWINDOWHWND, id, MPFROMHWND(pages_[0]), FALSE},
        {BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(ids_[0])), MPFROMHWND(0x7654321), FALSE},
        {BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(ids_[0])), MPFROMHWND(book), FALSE},
        {BKM_SETPAGEDATA, id, MPFROMP(&bad), FALSE},
        {BKM_SETTABTEXT, id, MPFROMP("x"), FALSE},
        {BKM_SETSTATUSLINETEXT, id, MPFROMP("x"), FALSE},
        {BKM_SETTABBITMAP, id, nullptr, FALSE},
        {BKM_SETDIMENSIONS, MPFROM2SHORT(10, 10), MPFROMSHORT(0x4000), FALSE},
        {BKM_SETDIMENSIONS, MPFROM2SHORT(0, 10), MPFROMSHORT(BKA_MAJORTAB), FALSE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Answer(WinSendMsg(book, c.msg, c.mp1, c.mp2)), c.expected)
            << "message 0x" << std::hex << c.msg;
    }
    // Nothing changed.
    EXPECT_EQ(Answer(WinSendMsg(book, BKM_QUERYPAGECOUNT, nullptr, MPFROMSHORT(BKA_END))), 3);
    EXPECT_EQ(Top(book), ids_[0]);
    EXPECT_EQ(
        WindowOf(WinSendMsg(book, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(LONG(ids_[0])), nullptr)),
        pages_[0]);
    // The last page has no next one, which is no error.
    EXPECT_EQ(Answer(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(LONG(ids_[2])),
                                MPFROM2SHORT(BKA_NEXT, 0))),
              0);
}

TEST_F(NotebookTest, AStatusLineFloodFromAnotherThreadInvalidatesOnlyTheStatusLine)
{
    const HWND book = MakeBook();
    MakeThreePages(book);
    ASSERT_TRUE(testkit::WaitIdle());
    RECTL dirty{};
    // Nothing may be waiting to be painted at the start, or the rectangle measured at the end
    // would include older damage.
    ASSERT_FALSE(WinQueryUpdateRect(book, &dirty));
    std::atomic<bool> done{false};
    constexpr int kTexts = 5000;
    std::thread searcher(
        [&]()
        {
            // The thread needs a message queue of its own before it can send messages to a window
            // of another thread.
            const HAB hab = WinInitialize(0);
            const HMQ hmq = WinCreateMsgQueue(hab, 32);
            // Runs up to and including 5000, so the last text is "5000 Files found", which the
            // checks below expect.
            for (int i = 0; i <= kTexts; ++i)
            {
                const std::string text = std::to_string(i) + " Files found";
                // WinSendMsg returns only after the notebook has handled the message, so the local
                // string lives long enough.
                WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(ids_[0])),
                           MPFROMP(text.c_str()));
                // Page 1 is not on top. Its text must be stored, but it gives no reason to repaint
                // anything.
                WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(ids_[1])),
                           MPFROMP(text.c_str()));
            }
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
            done = true;
        });
    // Serve the calls without painting, so that what was invalidated stays.
    QMSG qmsg{};
    while (!done)
    {
        // Peeking delivers messages sent from the other thread. The filter admits just one message
        // number that the test does not use, so no paint message is fetched and the invalid area
        // keeps growing until it is measured.
        WinPeekMsg(hab_, &qmsg, 0, WM_USER + 999, WM_USER + 999, PM_NOREMOVE);
    }
    searcher.join();
    EXPECT_EQ(StatusOf(book, ids_[0]), std::to_string(kTexts) + " Files found");
    EXPECT_EQ(StatusOf(book, ids_[1]), std::to_string(kTexts) + " Files found");
    ASSERT_TRUE(WinQueryUpdateRect(book, &dirty));
    const LONG rowBottom = 2 + kTabCy + 1;
    EXPECT_GE(dirty.xLeft, 2 + 1);
    // The area must stay within the status row: y from 2 + 32 + 1 = 35 to at most 65, and x up to
    // 460 - 2 - 6 - 1 - 3 - 50 = 398, which leaves out both page buttons. A wider area would
    // repaint the page with each text.
    EXPECT_GE(dirty.yBottom, rowBottom);
    EXPECT_LE(dirty.yTop, rowBottom + 30);
    EXPECT_LE(dirty.xRight, kBookCx - 2 - 6 - 1 - 3 - 2 * 25);
    for (HWND page : pages_)
    {
        EXPECT_FALSE(WinQueryUpdateRect(page, &dirty));
    }
    ASSERT_TRUE(testkit::WaitIdle());
}

TEST_F(NotebookTest, PictureOfTheLooks)
{
    AtScales1And2(
        [&](int scale)
        {
            // A window of its own, wide enough for both books: the first spans 10 to 470 and the
            // second 480 to 930.
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 940,
                                             340, 0, HWND_TOP, 0, nullptr, nullptr);
            const HWND main = MakeBook(BKS_MAJORTABBOTTOM | BKS_BACKPAGESBR | BKS_SPIRALBIND, top,
                                       10, 10, 460, 320);
            WinSetPresParam(main, PP_FOREGROUNDCOLOR, sizeof(LONG),
                            std::array<LONG, 1>{0xFF6054}.data());
            const std::array<PCSZ, 3> tabs{"~Search", "~Results", "~Preferences"};
            ULONG after = 0;
            ULONG second = 0;
            for (std::size_t i = 0; i < 3; ++i)
            {
                const HWND page = MakePage(i == 0 ? "~Go!" : "~Open");
                const ULONG id = Insert(main, after);
                WinSendMsg(main, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(id)), MPFROMHWND(page));
                WinSendMsg(main, BKM_SETTABTEXT, MPFROMLONG(LONG(id)), MPFROMP(tabs[i]));
                WinSendMsg(main, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(id)),
                           MPFROMP("Searching Files... 1234 found"));
                // Keeps the id of the middle page, so that it can be turned to after the loop.
                second = i == 1 ? id : second;
                after = id;
            }
            WinSendMsg(main, BKM_TURNTOPAGE, MPFROMLONG(LONG(second)), nullptr);

            const HWND side = MakeBook(BKS_MAJORTABRIGHT | BKS_BACKPAGESBR | BKS_ROUNDEDTABS |
                                           BKS_TABTEXTCENTER | BKS_STATUSTEXTCENTER,
                                       top, 480, 10, 450, 320);
            // Replaces the size of 120 x 32 that MakeBook has set, as these tabs stand at the
            // side.
            WinSendMsg(side, BKM_SETDIMENSIONS, MPFROM2SHORT(90, 28), MPFROMSHORT(BKA_MAJORTAB));
            after = 0;
            for (PCSZ tab : {"~General", "~Drives", "~Editor"})
            {
                const ULONG id = Insert(side, after);
                WinSendMsg(side, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(id)),
                           MPFROMHWND(MakePage("~Apply")));
                WinSendMsg(side, BKM_SETTABTEXT, MPFROMLONG(LONG(id)), MPFROMP(tab));
                WinSendMsg(side, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(id)),
                           MPFROMP("Page 1 of 3"));
                after = id;
            }
            // Gives the focus to the right-hand book, so its top tab is pictured with the focus
            // frame and the left-hand one without.
            WinSetFocus(HWND_DESKTOP, side);
            ASSERT_TRUE(testkit::WaitIdle());
            const std::string path = PicturePath("notebooks", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            // Destroyed at the end of each round, so the picture at the next scale starts from new
            // windows. The notebooks go with it as its children, and the attached pages as theirs.
            WinDestroyWindow(top);
        });
}

} // namespace
