/*
 * Loads the search page alone in a notebook and plays the user against it: keys, clicks, drops and
 * messages go in, and the list of paths, the state of the controls, the status line and the
 * criteria are compared. Settings, searchCriteria and selectAllNext are globals the page works on,
 * so the fixture sets them for each test and puts the first two back. What the page reads while
 * loading, such as the date style, has to be set before LoadPage(). answer_ replies to its
 * question about subfolders and becomes the plus or minus before a listed path.
 */
#include "finder/SearchPage.h"

#include "../support/DriveFixture.h"
#include "finder/MainWindow.h"
#include "finder/SearchCriteria.h"
#include "finder/Settings.h"
#include "foundation/DirScan.h"
#include "framework/FrameworkClasses.h"
#include "gpi/Surface.h"
#include "platform/controls.h"
#include "platform/drg.h"
#include "platform/prf.h"
#include "shell/Application.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> ListItems(HWND page)
{
    std::vector<std::string> items;
    const SHORT count = SHORT(SHORT1FROMMR(WinSendDlgItemMsg(page, 3028, LM_QUERYITEMCOUNT, 0, 0)));
    for (SHORT index = 0; index < count; ++index)
    {
        char text[300] = {};
        // The second half of the message parameter is the buffer size, so a longer text is cut to
        // fit the 300 bytes and cannot run over.
        WinSendDlgItemMsg(page, 3028, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text),
                          MPFROMP(text));
        items.push_back(text);
    }
    return items;
}

class SearchPageTest : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        MapDrives("");
        WinInitialize(0);
        SetUpPaths("Tandrel13", "Tandrel");
        ASSERT_TRUE(InitializePM());
        ASSERT_TRUE(RegisterFrameworkClasses(GetApplication()->AnchorBlock));
        // Saved before anything is changed, so TearDown hands the next test the values this one
        // found.
        savedSettings_ = Settings;
        savedCriteria_ = searchCriteria;
        SetSearchDefaults();
        // Off, so that the list starts empty; a test that wants the drives listed at loading turns
        // it on.
        Settings.AllDrvsOnInit = 0;
        selectAllNext = 1;
        // answer_ is read when a box appears, so a test can change it at any time before.
        testkit::AnswerMessageBoxes([this](const testkit::MessageBoxShown&) { return answer_; });
    }

    void TearDown() override
    {
        // Tests that load in a loop have closed their last page already, while one that broke off
        // has not.
        if (searchPage.hwnd != NULLHANDLE)
        {
            ClosePage();
        }
        testkit::ClearAnswers();
        // The handler holds this fixture by pointer and must not outlive it.
        testkit::AnswerMessageBoxes(nullptr);
        TerminatePM();
        Settings = savedSettings_;
        searchCriteria = savedCriteria_;
        DriveFixture::TearDown();
    }

    // A folder beside the tree, for a drive of its own.
    std::string Folder(const std::string& name) const
    {
        std::filesystem::create_directories(Base() / name);
        return (Base() / name).string();
    }

    // C: is the tree, U: the test program's directory with the message file; then the others.
    void MapDrives(const std::string& others)
    {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        WriteDriveFile("C: " + Native("") + "\nU: " + self + "\n" + others);
    }

    // The page loaded on its own and shown as the one page of a notebook, whose status line
    // is the page's message area.
    HWND LoadPage()
    {
        notebook_ = WinCreateWindow(HWND_DESKTOP, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 700, 500,
                                    NULLHANDLE, HWND_TOP, 3001, nullptr, nullptr);
        InitWindowDesc(searchPage, 3002, kDialogType, SearchPageProc, 0);
        EXPECT_EQ(LoadWindow(searchPage, NullDesc), 1);
        // The status line style gives Status() its text, and with the automatic page size the
        // dialog follows the notebook, which the layout test depends on.
        pageId_ = ULONG(LONGFROMMR(
            WinSendMsg(notebook_, BKM_INSERTPAGE, 0,
                       MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_FIRST))));
        WinSendMsg(notebook_, BKM_SETPAGEWINDOWHWND, MPFROMLONG(pageId_),
                   MPFROMHWND(searchPage.hwnd));
        testkit::WaitIdle();
        return searchPage.hwnd;
    }

    void ClosePage()
    {
        // The page goes first, while it is still a live window; destroying the notebook takes its
        // child windows along.
        DestroyLoadedWindow(searchPage);
        WinDestroyWindow(notebook_);
        notebook_ = NULLHANDLE;
    }

    std::string Status()
    {
        char text[300] = {};
        BOOKTEXT book{text, sizeof text};
        WinSendMsg(notebook_, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(pageId_), MPFROMP(&book));
        return text;
    }

    void TypePath(HWND page, const char* path)
    {
        const HWND entry = WinWindowFromID(page, 3029);
        WinSetFocus(HWND_DESKTOP, entry);
        // Emptied first, or what the field held before would be joined to the typed path.
        WinSetWindowText(entry, "");
        testkit::Type(path);
        testkit::Key(VK_NEWLINE);
        testkit::WaitIdle();
    }

    HWND Control(USHORT id) const { return WinWindowFromID(searchPage.hwnd, id); }

    void ClickOn(USHORT id)
    {
        SWP swp{};
        WinQueryWindowPos(Control(id), &swp);
        testkit::Click(Control(id), swp.cx / 2, swp.cy / 2);
        testkit::WaitIdle();
    }

    // Presentation Manager counts y upwards from the lower edge, so a larger y lies higher on the
    // page.
    SWP PlaceOf(USHORT id) const
    {
        SWP swp{};
        WinQueryWindowPos(Control(id), &swp);
        return swp;
    }

    std::string TextOf(USHORT id) const
    {
        char text[300] = {};
        WinQueryWindowText(Control(id), sizeof text, text);
        return text;
    }

    bool Enabled(USHORT id) const { return WinIsWindowEnabled(Control(id)) != FALSE; }

    SettingsRecord savedSettings_;
    SearchCriteria savedCriteria_;
    HWND notebook_ = NULLHANDLE;
    ULONG pageId_ = 0;
    USHORT answer_ = MBID_YES;
};

TEST_F(SearchPageTest, EnterAddsTheTypedPathWithTheAnsweredPrefix)
{
    struct Case
    {
        USHORT answer;
        const char* item;
    };
    // Yes gives the plus and No the minus. The drive letter is listed as a capital though it was
    // typed small.
    for (const Case& c : {Case{MBID_YES, "+ C:\\temp"}, Case{MBID_NO, "- C:\\temp"}})
    {
        SCOPED_TRACE(c.item);
        Make("temp/");
        answer_ = c.answer;
        const HWND page = LoadPage();
        testkit::ForgetMessageBoxes();
        TypePath(page, "c:\\temp");
        const std::vector<testkit::MessageBoxShown> boxes = testkit::MessageBoxesShown();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Tandrel");
        EXPECT_EQ(boxes[0].text.rfind("Search the subfolders of this path too?", 0), 0u);
        EXPECT_EQ(boxes[0].buttons, (std::vector<USHORT>{MBID_YES, MBID_NO, MBID_HELP}));
        EXPECT_EQ(ListItems(page), std::vector<std::string>{c.item});

        // The same path again, in other letters, is not added a second time.
        testkit::ForgetMessageBoxes();
        // The comparison ignores case and comes before the question, hence no box.
        TypePath(page, "C:\\TEMP");
        EXPECT_TRUE(testkit::MessageBoxesShown().empty());
        EXPECT_EQ(ListItems(page), std::vector<std::string>{c.item});
        EXPECT_EQ(Status(), "Path already in List of search paths!");
        ClosePage();
    }
}

TEST_F(SearchPageTest, PathThatDoesNotExistIsNotAdded)
{
    const HWND page = LoadPage();
    testkit::ForgetMessageBoxes();
    TypePath(page, "c:\\nowhere");
    // A missing path is turned down before the question about its subfolders.
    EXPECT_TRUE(testkit::MessageBoxesShown().empty());
    EXPECT_EQ(Status(), "Path does not exist!");
    EXPECT_TRUE(ListItems(page).empty());
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(page, 1)));
}

TEST(SearchPageDrives, SkipRules)
{
    struct Case
    {
        const char* fileSystem;
        SHORT skipCD, skipNet;
        bool skipped;
    };
    // CDFS depends on skipCD alone, NETCIFS and LAN on skipNet alone. Names are compared with
    // case, so lan is kept, and UDF does not count as a CD.
    const Case cases[] = {
        {"CDFS", 1, 0, true},    {"CDFS", 0, 1, false}, {"HPFS", 1, 1, false},
        {"NETCIFS", 0, 1, true}, {"LAN", 0, 1, true},   {"NETCIFS", 1, 0, false},
        {"lan", 0, 1, false},    {"UDF", 1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileSystem);
        EXPECT_EQ(SkipDrive(c.fileSystem, c.skipCD, c.skipNet), c.skipped);
    }
}

TEST_F(SearchPageTest, AllDrivesAddsTheRootsAndNeverTwice)
{
    MapDrives("D: " + Folder("d") + "\nF: " + Folder("f") + "\n");
    Settings.SkipCDDrvs = 0;
    Settings.SkipNetDrvs = 0;
    const HWND page = LoadPage();
    WinSendMsg(page, WM_COMMAND, MPFROMSHORT(3033), 0);
    // The second round finds the roots listed and adds none, so the count below stays at 1.
    WinSendMsg(page, WM_COMMAND, MPFROMSHORT(3033), 0);
    std::vector<std::string> items = ListItems(page);
    EXPECT_NE(std::find(items.begin(), items.end(), "+ D:\\"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "+ F:\\"), items.end());
    EXPECT_EQ(std::count(items.begin(), items.end(), "+ D:\\"), 1);
    for (const std::string& item : items)
    {
        EXPECT_NE(item.substr(0, 3), "+ A");
        EXPECT_NE(item.substr(0, 3), "+ B");
    }
}

TEST_F(SearchPageTest, TypingShowsWhetherThePathExists)
{
    Make("temp/");
    const HWND page = LoadPage();
    WinSetFocus(HWND_DESKTOP, Control(3029));
    WinSetWindowText(Control(3029), "");
    testkit::WaitIdle();
    // An empty field is treated like a path that is not there.
    EXPECT_EQ(Status(), "Path does not exist!");
    EXPECT_FALSE(Enabled(1));
    testkit::Type("c:\\temp");
    testkit::WaitIdle();
    EXPECT_EQ(Status(), FileSystemName("C:\\TEMP").Text());
    // Keeps the check above from passing on two empty texts.
    EXPECT_NE(Status(), "");
    EXPECT_TRUE(Enabled(1));
    // The criterion takes the path as typed, without changing its case.
    EXPECT_STREQ(searchCriteria.startPath.Text(), "c:\\temp");
    (void)page;
}

TEST_F(SearchPageTest, LoadsWithTheCriteriaAndTheTexts)
{
    searchCriteria.dateEnabled = 1;
    LoadPage();
    EXPECT_EQ(TextOf(3003), "Name");
    EXPECT_EQ(TextOf(3034), "~Go!");
    EXPECT_EQ(TextOf(1), "A~dd...");
    EXPECT_EQ(TextOf(3032), "A~ll");
    EXPECT_EQ(TextOf(3027), "Start Paths:");
    EXPECT_EQ(TextOf(3004), "*.*");
    EXPECT_EQ(TextOf(3006), "=");
    EXPECT_EQ(TextOf(3008), "/");
    EXPECT_EQ(TextOf(3015), ":");
    EXPECT_TRUE(Enabled(3004));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(Control(3005), BM_QUERYCHECK, 0, 0)), 1);
    // The dependent controls start disabled whatever the box says.
    for (USHORT id : {3006, 3007, 3009, 3011, 3013, 3014, 3016, 3018, 3019, 3022, 3026})
    {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_TRUE(Enabled(3029));
    EXPECT_FALSE(Enabled(3035));
    EXPECT_FALSE(WinIsWindowVisible(Control(3036)));
}

TEST_F(SearchPageTest, DateStyleOrdersDayAndMonth)
{
    struct Case
    {
        SHORT style;
        LONG firstUpper, secondUpper;
    };
    for (const Case& c : {Case{0, 31, 12}, Case{1, 12, 31}})
    {
        SCOPED_TRACE(c.style);
        // Style 0 puts the day first, so the first field runs to 31 and the second to 12; style 1
        // swaps them. The limits are set at loading, hence a new page for each style.
        Settings.DateStyle = c.style;
        LoadPage();
        LONG upper = 0, lower = 0;
        WinSendMsg(Control(3007), SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower));
        EXPECT_EQ(upper, c.firstUpper);
        EXPECT_EQ(lower, 1);
        WinSendMsg(Control(3009), SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower));
        EXPECT_EQ(upper, c.secondUpper);
        ClosePage();
    }
}

TEST_F(SearchPageTest, CriterionBoxesSwitchTheirControls)
{
    struct Case
    {
        USHORT box;
        SHORT SearchCriteria::*field;
        std::vector<USHORT> dependents;
    };
    const Case cases[] = {
        {3005, &SearchCriteria::dateEnabled, {3006, 3007, 3009, 3011}},
        {3012, &SearchCriteria::timeEnabled, {3013, 3014, 3016}},
        {3017, &SearchCriteria::sizeEnabled, {3018, 3019}},
        {3021, &SearchCriteria::attrEnabled, {3022, 3023, 3024, 3025, 3026}},
        {3003, &SearchCriteria::nameEnabled, {3004}},
    };
    LoadPage();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box);
        // Read and not assumed, since the boxes do not all start alike: the name criterion is on
        // after loading.
        const SHORT before = searchCriteria.*c.field;
        ClickOn(c.box);
        EXPECT_EQ(searchCriteria.*c.field, before == 0 ? 1 : 0);
        for (USHORT id : c.dependents)
        {
            EXPECT_EQ(Enabled(id), before == 0) << id;
        }
        // Back to the start, so no case leaves its mark on the next.
        ClickOn(c.box);
        EXPECT_EQ(searchCriteria.*c.field, before);
    }
}

TEST_F(SearchPageTest, AllNoneAndDelete)
{
    MapDrives("D: " + Folder("d") + "\nE: " + Folder("e") + "\n");
    // Fills the list with the drives while the page loads.
    Settings.AllDrvsOnInit = 1;
    Settings.SkipNetDrvs = 0;
    LoadPage();
    const std::vector<std::string> all = ListItems(searchPage.hwnd);
    // Item 2 is selected below, so three have to be there.
    ASSERT_GE(all.size(), 3u);
    ClickOn(3032);
    // The caption names what the next click will do, in step with selectAllNext: 0 goes with None,
    // 1 with All.
    EXPECT_EQ(TextOf(3032), "~None");
    EXPECT_EQ(selectAllNext, 0);
    ClickOn(3032);
    EXPECT_EQ(TextOf(3032), "A~ll");
    EXPECT_EQ(selectAllNext, 1);
    WinSendMsg(Control(3028), LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
    WinSendMsg(Control(3028), LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE));
    ClickOn(3031);
    std::vector<std::string> left = all;
    // From the back: erasing item 0 first would move item 2 to place 1.
    left.erase(left.begin() + 2);
    left.erase(left.begin());
    EXPECT_EQ(ListItems(searchPage.hwnd), left);
    ClickOn(3032);
    ClickOn(3031);
    EXPECT_TRUE(ListItems(searchPage.hwnd).empty());
}

TEST_F(SearchPageTest, AllDrivesAddsADriveListedWithoutSubfoldersAgain)
{
    MapDrives("D: " + Folder("d") + "\n");
    Settings.SkipNetDrvs = 0;
    LoadPage();
    // Put straight into the list box, past the page's own checks and its question.
    WinSendMsg(Control(3028), LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP("- D:\\"));
    ClickOn(3033);
    const std::vector<std::string> items = ListItems(searchPage.hwnd);
    // The prefix counts in the search for doubles, so the same root can stand once with each sign.
    EXPECT_NE(std::find(items.begin(), items.end(), "+ D:\\"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "- D:\\"), items.end());
}

TEST_F(SearchPageTest, DropAddsTheFolderOfAFileOrTheDroppedFolder)
{
    struct Case
    {
        std::string dropped;
        const char* item;
    };
    Make("data/file.txt");
    Make("data/sub/");
    // A file stands for the folder it lies in, a folder for itself.
    const Case cases[] = {
        {Native("data/file.txt"), "+ C:\\data"},
        {Native("data/sub"), "+ C:\\data\\sub"},
        {Native(""), "+ C:\\"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        LoadPage();
        WinShowWindow(notebook_, TRUE);
        testkit::WaitIdle();
        EXPECT_EQ(testkit::DragFilesOver(searchPage.hwnd, 5, 5, {c.dropped}),
                  testkit::DragOp::Move);
        EXPECT_EQ(testkit::DropFiles(searchPage.hwnd, 5, 5, {c.dropped}), testkit::DragOp::Move);
        testkit::WaitIdle();
        EXPECT_EQ(ListItems(searchPage.hwnd), std::vector<std::string>{c.item});
        ClosePage();
    }
}

// What the user puts into the size field, by keys into the emptied field or
// from the clipboard over the whole text, against the value 4096: what the field shows, the size
// the page takes from it, that leaving the field and Go! change neither, and where the up arrow
// goes from there.
TEST_F(SearchPageTest, SizeFieldTakesOnlyWhatTheSpinButtonTakes)
{
    // Keys are filtered one at a time, pasted text is not: abc leaves nothing when typed and stays
    // visible when pasted. In both cases the criterion keeps 4096.
    enum class Input
    {
        Typed,
        Pasted,
    };
    // used is the size criterion after the input: the number in the text if it is whole and
    // between 0 and 2147483647, otherwise the 4096 from before. afterUp is used plus 1024, so 5000
    // gives 6024 and 7 gives 1031; at 2147483647 the arrow has no room left and the value stays.
    struct Case
    {
        Input input;
        std::string text;
        std::string shown;
        LONG used;
        std::string collected; // shown once Go! has taken it
        const char* afterUp;
    };
    const std::string digits40(40, '7');
    // Of 40 typed digits the field takes 32.
    const std::string digits32(32, '7');
    // 18446744073709551616 is 2 to the 64th and would come out as 0 in a conversion that let it
    // wrap. A text that counts as a number is rewritten plainly by Go!, so 007 becomes 7 and +7
    // becomes 7; a text that does not stays as it stands.
    const Case cases[] = {
        {Input::Typed, "5000", "5000", 5000, "5000", "6024"},
        {Input::Typed, "007", "007", 7, "7", "1031"},
        {Input::Typed, "abc", "", 4096, "", "5120"}, // letters are refused
        {Input::Typed, "-5", "5", 5, "5", "1029"},   // so is a minus with the lower limit 0
        {Input::Typed, " 12", "12", 12, "12", "1036"},
        {Input::Typed, "", "", 4096, "", "5120"},
        {Input::Typed, "2147483647", "2147483647", 2147483647, "2147483647", "2147483647"},
        {Input::Typed, "2147483648", "2147483648", 4096, "2147483648", "5120"},
        {Input::Typed, "99999999999999999999", "99999999999999999999", 4096, "99999999999999999999",
         "5120"},
        {Input::Typed, digits40, digits32, 4096, digits32, "5120"},
        {Input::Pasted, "abc", "abc", 4096, "abc", "5120"},
        {Input::Pasted, "-5", "-5", 4096, "-5", "5120"},
        {Input::Pasted, "  12", "  12", 12, "12", "1036"},
        {Input::Pasted, "12abc", "12abc", 4096, "12abc", "5120"},
        {Input::Pasted, "0x10", "0x10", 4096, "0x10", "5120"},
        {Input::Pasted, "+7", "+7", 7, "7", "1031"},
        {Input::Pasted, "18446744073709551616", "18446744073709551616", 4096,
         "18446744073709551616", "5120"},
    };
    LoadPage();
    // The size criterion starts switched off and its field disabled.
    ClickOn(3017);
    ASSERT_TRUE(Enabled(3019));
    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.input == Input::Typed ? "typed [" : "pasted [") + c.text + "]");
        // Each case starts from 4096, which makes an ignored input recognizable.
        WinSendMsg(Control(3019), SPBM_SETCURRENTVALUE, MPFROMLONG(4096), 0);
        ClickOn(3019);
        // Selects the whole text, so that Backspace empties it and a paste replaces it.
        testkit::KeyChar(U'a', KC_CTRL);
        if (c.input == Input::Typed)
        {
            testkit::Key(VK_BACKSPACE);
            testkit::WaitIdle();
            ASSERT_EQ(TextOf(3019), "");
            ASSERT_TRUE(testkit::Type(c.text.c_str()));
        }
        else
        {
            testkit::SetClipboardText(c.text);
            testkit::KeyChar(U'v', KC_CTRL);
        }
        testkit::WaitIdle();
        EXPECT_EQ(TextOf(3019), c.shown);
        EXPECT_EQ(searchCriteria.sizeValue, c.used);

        testkit::Key(VK_TAB);
        testkit::WaitIdle();
        // The keyboard goes to an entry field inside the spin button that has the same id, hence
        // the nested look-up.
        EXPECT_NE(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(Control(3019), 3019));
        EXPECT_EQ(TextOf(3019), c.shown);
        CollectCriteria(searchPage.hwnd);
        EXPECT_EQ(TextOf(3019), c.collected);
        EXPECT_EQ(searchCriteria.sizeValue, c.used);

        // The focus has to come back, or the up arrow would go to another control.
        ClickOn(3019);
        testkit::Key(VK_UP);
        testkit::WaitIdle();
        EXPECT_EQ(TextOf(3019), c.afterUp);
        EXPECT_EQ(std::to_string(searchCriteria.sizeValue), c.afterUp);
    }
}

// The date and time fields are spun, never typed into: keys and pastes
// leave them as they were, and the arrows wrap at the limits.
TEST_F(SearchPageTest, DateAndTimeFieldsTakeNoTypedText)
{
    struct Case
    {
        USHORT spin;
        LONG highest;
        const char* wrapped; // up from the highest
    };
    // Day and month wrap to 1, the others to 0, as those are their lower limits. That 3007 goes to
    // 31 holds for the date style with the day first.
    const Case cases[] = {
        {3007, 31, "1"}, {3009, 12, "1"}, {3011, 9999, "0"}, {3014, 23, "0"}, {3016, 59, "0"},
    };
    LoadPage();
    ClickOn(3005);
    ClickOn(3012);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spin);
        ASSERT_TRUE(Enabled(c.spin));
        WinSendMsg(Control(c.spin), SPBM_SETCURRENTVALUE, MPFROMLONG(c.highest), 0);
        const std::string before = TextOf(c.spin);
        ClickOn(c.spin);
        testkit::KeyChar(U'a', KC_CTRL);
        testkit::Key(VK_BACKSPACE);
        testkit::Type("99abc -1");
        testkit::SetClipboardText("2147483648");
        testkit::KeyChar(U'v', KC_CTRL);
        testkit::WaitIdle();
        EXPECT_EQ(TextOf(c.spin), before);
        testkit::Key(VK_UP);
        testkit::WaitIdle();
        EXPECT_EQ(TextOf(c.spin), c.wrapped);
    }
    // The fields now stand on their wrapped values, and these are what the criteria must take.
    CollectCriteria(searchPage.hwnd);
    EXPECT_EQ(searchCriteria.dateDay, 1);
    EXPECT_EQ(searchCriteria.dateMonth, 1);
    EXPECT_EQ(searchCriteria.dateYear, 0);
    EXPECT_EQ(searchCriteria.timeHour, 0);
    EXPECT_EQ(searchCriteria.timeMinute, 0);
}

// Drops from the desktop of names that are no files of a drive, alone and
// among files: refused, so no question and nothing listed for them; the files
// among them still list their folders.
TEST_F(SearchPageTest, DroppedNamesThatAreNoFilesOfADriveListNothing)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> dropped;
        std::optional<testkit::DragOp> answer;
        std::vector<std::string> items;
    };
    const std::string file = Make("data/file.txt");
    // The bytes ff and fe never occur in UTF-8. They are in the file's name, and the folder is
    // what gets listed.
    const std::string odd = Make("\xc3\xa9t\xc3\xa9 d\xc3\xafr/bad\xff\xfe:*.txt");
    const std::string outside = "/nonexistent-tandrel-drop/file.txt";
    const std::string missing = Native("data/gone.txt");
    const std::string missingFolder = Native("gone/gone.txt");
    // In the mixed drop the first name that is a file decides: file gives C:\data, and odd behind
    // it, good on its own, adds nothing.
    const Case cases[] = {
        {"outside every drive", {outside}, testkit::DragOp::None, {}},
        {"an empty name", {""}, testkit::DragOp::None, {}},
        {"a URL for a name", {"https://example.com/file.txt"}, testkit::DragOp::None, {}},
        {"a missing file", {missing}, testkit::DragOp::None, {}},
        {"a missing folder", {missingFolder}, testkit::DragOp::None, {}},
        {"odd bytes and characters",
         {odd},
         testkit::DragOp::Move,
         {"+ C:\\\xc3\xa9t\xc3\xa9 d\xc3\xafr"}},
        {"the drive's root", {Native("")}, testkit::DragOp::Move, {"+ C:\\"}},
        {"non-files first",
         {outside, "", missing, missingFolder, file, odd},
         testkit::DragOp::Move,
         {"+ C:\\data"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoadPage();
        WinShowWindow(notebook_, TRUE);
        testkit::WaitIdle();
        testkit::ForgetMessageBoxes();
        EXPECT_EQ(testkit::DragFilesOver(searchPage.hwnd, 5, 5, c.dropped), c.answer);
        EXPECT_EQ(testkit::DropFiles(searchPage.hwnd, 5, 5, c.dropped), c.answer);
        testkit::WaitIdle();
        EXPECT_EQ(ListItems(searchPage.hwnd), c.items);
        // One question for each listed path, and none for a refused drop.
        EXPECT_EQ(testkit::MessageBoxesShown().size(), c.items.size());
        ClosePage();
    }
}

// A drop whose first item is no file's (as a program of its own could send
// it): no names, empty names, another type. Nothing is listed, nothing asked;
// a file's item as the desktop makes it lists its folder.
TEST_F(SearchPageTest, ADropOfAnItemThatIsNoFilesListsNothing)
{
    struct Case
    {
        const char* what;
        const char* type;
        const char* container;
        const char* source;
        std::vector<std::string> items;
    };
    Make("data/file.txt");
    // The type decides before the names do: the names in the second Text case are those of the
    // real file and still list nothing. The one case that lists comes last, as the page is loaded
    // once and an item added earlier would stay in the list for the others.
    const Case cases[] = {
        {"no names", "File", nullptr, nullptr, {}},
        {"empty names", "File", "", "", {}},
        {"a name without a folder", "File", "", "file.txt", {}},
        {"a text", "Text", "", "hello world", {}},
        {"a text named as a file", "Text", "C:\\DATA\\", "file.txt", {}},
        {"a URL", "UniformResourceLocator", "https://example.com/", "index.html", {}},
        {"no type", nullptr, "C:\\DATA\\", "file.txt", {}},
        {"a file", "File", "C:\\DATA\\", "file.txt", {"+ C:\\data"}},
    };
    LoadPage();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testkit::ForgetMessageBoxes();
        const PDRAGINFO info = DrgAllocDraginfo(1);
        ASSERT_NE(info, nullptr);
        const PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
        item->hstrType = DrgAddStrHandle(c.type);
        item->hstrContainerName = DrgAddStrHandle(c.container);
        item->hstrSourceName = DrgAddStrHandle(c.source);
        // Sent straight to the page, without the dragging over it that a desktop drop begins with.
        WinSendMsg(searchPage.hwnd, DM_DROP, MPFROMP(info), 0);
        testkit::WaitIdle();
        EXPECT_EQ(ListItems(searchPage.hwnd), c.items);
        EXPECT_EQ(testkit::MessageBoxesShown().size(), c.items.size());
        // The handles are read from the item, so they go before the structure that holds it.
        for (HSTR name : {item->hstrType, item->hstrContainerName, item->hstrSourceName})
        {
            DrgDeleteStrHandle(name);
        }
        DrgFreeDraginfo(info);
    }
}

TEST_F(SearchPageTest, CollectingWithoutNameSearchesEverything)
{
    LoadPage();
    WinSetFocus(HWND_DESKTOP, Control(3004));
    WinSetWindowText(Control(3004), "");
    testkit::Type(" *.cpp ");
    testkit::WaitIdle();
    EXPECT_STREQ(searchCriteria.patterns.Text(), "*.cpp");
    ClickOn(3003);
    // With the name box off, collecting puts *.* in place of the pattern in both the criterion and
    // the field.
    CollectCriteria(searchPage.hwnd);
    EXPECT_EQ(searchCriteria.nameEnabled, 0);
    EXPECT_STREQ(searchCriteria.patterns.Text(), "*.*");
    EXPECT_EQ(TextOf(3004), "*.*");
    // The pattern typed before is kept in the list.
    char item[64] = {};
    WinSendMsg(Control(3004), LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof item), MPFROMP(item));
    EXPECT_STREQ(item, "*.cpp");
    EXPECT_EQ(searchCriteria.dateOp, '=');
}

TEST_F(SearchPageTest, InputsComeBackAsTheirBoxesSay)
{
    LoadPage();
    // With the time box on and the date box off, both outcomes of EnableInputs can be seen.
    ClickOn(3012);
    DisableInputs(searchPage.hwnd);
    for (USHORT id : {3003, 3004, 3012, 3013, 3028, 3029, 1, 3031, 3032, 3033})
    {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    EnableInputs(searchPage.hwnd);
    // 3005 is back itself, while its fields 3006 and 3007 stay off with the box unmarked.
    for (USHORT id : {3003, 3005, 3012, 3013, 3014, 3016, 3028, 3029, 1, 3031, 3032, 3033})
    {
        EXPECT_TRUE(Enabled(id)) << id;
    }
    for (USHORT id : {3006, 3007, 3018, 3019, 3022})
    {
        EXPECT_FALSE(Enabled(id)) << id;
    }
}

TEST_F(SearchPageTest, AboutButtonIsOffWhileTheBoxIsOpen)
{
    LoadPage();
    bool offWhileOpen = false;
    testkit::AnswerModal(
        [&](HWND dialog, ULONG)
        {
            // Noted here and checked later, since this runs while the box is open.
            offWhileOpen = !Enabled(3038);
            // Posted and not sent, so this handler returns before the box closes.
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
        });
    ClickOn(3038);
    EXPECT_TRUE(offWhileOpen);
    EXPECT_TRUE(Enabled(3038));
}

TEST_F(SearchPageTest, PictureOfThePage)
{
    const int displayScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        // Set before loading, so the page is laid out at this scale.
        platform::gpi::SetDisplayScale(scale);
        Make("temp/");
        LoadPage();
        WinShowWindow(notebook_, TRUE);
        TypePath(searchPage.hwnd, "c:\\temp");
        ClickOn(3005);
        const std::string path =
            testrun::PictureFolder() + "tandrel-searchpage-x" + std::to_string(scale) + ".png";
        // Tests that the picture can be written; what it shows is for a person to look at.
        EXPECT_TRUE(testkit::SavePicture(notebook_, path));
        ClosePage();
    }
    platform::gpi::SetDisplayScale(displayScale);
}

TEST_F(SearchPageTest, PositionIsKeptUnderItsOwnKey)
{
    // Null data deletes the key, so an entry found afterwards was written by this very page.
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "WNDSearch", nullptr, 0);
    LoadPage();
    ClosePage();
    ULONG size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Tandrel", "WNDSearch", &size));
    EXPECT_GT(size, 0u);
}

TEST_F(SearchPageTest, LayoutFollowsThePageSize)
{
    LoadPage();
    const SWP entry = PlaceOf(3029);
    const SWP go = PlaceOf(3034);
    const SWP name = PlaceOf(3003);
    WinSetWindowPos(notebook_, NULLHANDLE, 0, 0, 900, 700, SWP_SIZE);
    testkit::WaitIdle();
    EXPECT_GT(PlaceOf(3029).cx, entry.cx);
    EXPECT_EQ(PlaceOf(3028).cx, PlaceOf(3029).cx);
    EXPECT_GT(PlaceOf(3034).x, go.x);
    EXPECT_EQ(PlaceOf(3034).x, PlaceOf(3035).x);
    EXPECT_GT(PlaceOf(3003).y, name.y);
    // The next row lies one row height and a gap of 10 below the name row.
    EXPECT_EQ(PlaceOf(3005).y, PlaceOf(3003).y - 10 - name.cy);

    // Smaller than the minimum, the rows stay at their lowest places.
    WinSetWindowPos(notebook_, NULLHANDLE, 0, 0, 200, 60, SWP_SIZE);
    testkit::WaitIdle();
    const LONG He = PlaceOf(3029).cy;
    // The least height is built from the controls as measured. The notebook's height of 60 is far
    // below it, so the top row is placed as if the page were Hmin high: 10 and one row height
    // under that edge.
    const LONG Hmin = 5 * He + PlaceOf(1).cy + 100 + 3 * name.cy;
    EXPECT_EQ(PlaceOf(3003).y, Hmin - 10 - name.cy);
}

} // namespace
