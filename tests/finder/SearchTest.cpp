// The whole program searching as a user starts it: Go!, Stop, the texts on
// the status line and the rows on the Results page.
#include "ProgramFixture.h"
#include "finder/ResultsPage.h"
#include "finder/SearchEngine.h"
#include "finder/SearchPage.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "platform/container.h"
#include "platform/controls.h"
#include "platform/dos.h"
#include "platform/prf.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using Names = std::vector<std::string>;

constexpr USHORT kPatterns = 3004;
constexpr USHORT kEntry = 3029;
constexpr USHORT kGo = 3034;
constexpr USHORT kStop = 3035;

HWND OnSearchPage(USHORT id)
{
    return WinWindowFromID(searchPage.hwnd, id);
}

std::string TextOf(HWND hwnd)
{
    char text[300] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

void ClickOn(HWND hwnd)
{
    ASSERT_NE(hwnd, 0u);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    ASSERT_TRUE(testkit::Click(hwnd, 4, rect.yTop - 6));
    ASSERT_TRUE(testkit::WaitIdle());
}

// Stop pressed while the first row goes in: the search thread waits for the
// row meanwhile, so it sees the flag before its next file.
PFNWP containerProc = nullptr;
bool stopAtFirstRow = false;
bool goAgainAfterStop = false;
std::string statusAtStop;
bool animatedAtStop = false;
bool animatedAfterStop = true;

std::string StatusOf(int index);

MRESULT PressStopOnFirstRow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const MRESULT answer = containerProc(hwnd, msg, mp1, mp2);
    if (msg == CM_INSERTRECORD && stopAtFirstRow)
    {
        stopAtFirstRow = false;
        const HWND animation = WinWindowFromID(searchPage.hwnd, 3036);
        animatedAtStop = WinIsWindowVisible(animation) != FALSE;
        WinSendMsg(searchPage.hwnd, WM_COMMAND, MPFROMSHORT(kStop),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        statusAtStop = StatusOf(kSearchPageIndex);
        animatedAfterStop = WinIsWindowVisible(animation) != FALSE;
        if (goAgainAfterStop)
        {
            // As fast as a user can: before the stopped thread has ended.
            WinPostMsg(searchPage.hwnd, WM_COMMAND, MPFROMSHORT(kGo),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        }
    }
    return answer;
}

HWND notebookWindow = 0;

std::string StatusOf(int index)
{
    char text[300] = "";
    BOOKTEXT book{text, sizeof text};
    WinSendMsg(notebookWindow, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(notebookPageIds[index]),
               MPFROMP(&book));
    return text;
}

class SearchTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        MapTreeWithoutStartPaths();
    }

    void TearDown() override
    {
        if (containerProc != nullptr)
        {
            WinSubclassWindow(cnr_.hwnd, containerProc);
            containerProc = nullptr;
        }
        ProgramFixture::TearDown();
    }

    void StartProgram()
    {
        Start();
        notebookWindow = notebook_;
        GetControl(resultsPage, cnr_, kResultsContainer, kContainerType);
        ASSERT_NE(cnr_.hwnd, 0u);
    }

    // Twenty files to find under T:\MANY; the container presses Stop when
    // the first row arrives, once Go! is pressed.
    void StartSearchStoppedAtItsFirstRow()
    {
        for (int index = 0; index < 20; ++index)
        {
            Make("many/f" + std::to_string(index) + ".txt");
        }
        StartProgram();
        AddPath("t:\\many", true);
        TypePatterns("*.TXT");
        containerProc = WinSubclassWindow(cnr_.hwnd, PressStopOnFirstRow);
        ASSERT_NE(containerProc, nullptr);
        stopAtFirstRow = true;
    }

    // Types the path into the entry field, presses Enter and answers the
    // question about subfolders.
    void AddPath(const char* path, bool withSubfolders)
    {
        answer_ = withSubfolders ? MBID_YES : MBID_NO;
        Retype(OnSearchPage(kEntry), path);
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_GT(SHORT1FROMMR(WinSendMsg(OnSearchPage(3028), LM_QUERYITEMCOUNT, 0, 0)), 0)
            << TextOf(OnSearchPage(kEntry)) << " " << StatusOf(kSearchPageIndex);
    }

    static void Retype(HWND field, const char* text)
    {
        ClickOn(field);
        testkit::Key(VK_END);
        for (std::size_t left = TextOf(field).size(); left > 0; --left)
        {
            testkit::Key(VK_BACKSPACE);
        }
        testkit::Type(text);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_EQ(TextOf(field), text);
    }

    static void TypePatterns(const char* patterns) { Retype(OnSearchPage(kPatterns), patterns); }

    // Clicks Go! and waits until the page is idle again; after a Stop, until
    // the final text shows.
    void Go(const char* finalText = nullptr)
    {
        ClickOn(OnSearchPage(kGo));
        AwaitIdlePage(finalText);
    }

    void AwaitIdlePage(const char* finalText)
    {
        for (int round = 0; round < 2000; ++round)
        {
            ASSERT_TRUE(testkit::WaitIdle());
            if (WinIsWindowEnabled(OnSearchPage(kGo)) && !WinIsWindowEnabled(OnSearchPage(kStop)) &&
                (finalText == nullptr || StatusOf(kSearchPageIndex) == finalText))
            {
                ASSERT_TRUE(testkit::WaitIdle());
                return;
            }
            DosSleep(5);
        }
        FAIL() << "the search did not end";
    }

    Names Column(int column)
    {
        Names cells;
        for (PRECORDCORE record = CnrFirstRecord(cnr_); record != nullptr;
             record = CnrNextRecord(cnr_, record))
        {
            const String text = CnrGetFieldString(cnr_, record, resultColumns[column]);
            cells.push_back(text.Text() != nullptr ? text.Text() : "");
        }
        return cells;
    }

    std::string Title() { return GetTextProperty(cnr_, PROP_CNRTITLE).Text(); }

    WindowDesc cnr_;
};

TEST_F(SearchTest, PatternsAreSplitAtTheBarAndEachSearchStartsAfresh)
{
    Make("two/A.TXT");
    Make("two/ lead.txt");
    Make("two/lead.txt");
    Make("two/sub/B.DOC");
    StartProgram();
    AddPath("t:\\two", true);

    struct Run
    {
        const char* patterns;
        Names found;
    };
    const Run runs[] = {
        {"A.TXT|A.*", {"A.TXT", "A.TXT"}},
        {"*.DOC|", {"B.DOC"}},
        {"*.XYZ| LEAD.TXT", {" lead.txt"}},
        {"*.TXT|*.DOC", {" lead.txt", "A.TXT", "B.DOC", "lead.txt"}},
    };
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.patterns);
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]), 0);
        TypePatterns(run.patterns);
        Go();
        Names found = Column(0);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, run.found);
        EXPECT_EQ(Title(), std::to_string(run.found.size()) + "  files matching search pattern");
        EXPECT_EQ(StatusOf(kSearchPageIndex), "");
        EXPECT_EQ(StatusOf(kResultsPageIndex), "");
        EXPECT_EQ(StatusOf(kPreferencesPageIndex), "");
        EXPECT_EQ(TopPage(), notebookPageIds[kResultsPageIndex]);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP),
                  WinWindowFromID(resultsPage.hwnd, kResultsEditButton));
    }
}

TEST_F(SearchTest, NothingFoundStaysOnTheSearchPage)
{
    Make("empty/readme.txt");
    StartProgram();
    AddPath("t:\\empty", true);
    TypePatterns("*.XYZ");
    Go();
    EXPECT_EQ(StatusOf(kSearchPageIndex), "No matching files found.");
    EXPECT_EQ(TopPage(), notebookPageIds[kSearchPageIndex]);
    EXPECT_EQ(Title(), "0  files matching search pattern");
    EXPECT_TRUE(Column(0).empty());
}

TEST_F(SearchTest, StopShowsPleaseWaitThenTheFilesSoFar)
{
    StartSearchStoppedAtItsFirstRow();
    Go("Cancelled - goto Results to see files so far.");
    EXPECT_EQ(statusAtStop, "please wait...");
    EXPECT_TRUE(animatedAtStop);
    EXPECT_FALSE(animatedAfterStop);
    EXPECT_EQ(StatusOf(kSearchPageIndex), "Cancelled - goto Results to see files so far.");
    EXPECT_EQ(Column(0).size(), 1u);
    EXPECT_EQ(Title(), "1  files matching search pattern");
    EXPECT_EQ(TopPage(), notebookPageIds[kResultsPageIndex]);
}

TEST_F(SearchTest, GoRightAfterStopWaitsForTheStoppedSearch)
{
    StartSearchStoppedAtItsFirstRow();
    goAgainAfterStop = true;
    Go("");
    goAgainAfterStop = false;
    Names found = Column(0);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::unique(found.begin(), found.end()), found.end()) << "listed twice";
    EXPECT_EQ(found.size(), 20u);
    EXPECT_EQ(Title(), "20  files matching search pattern");
    EXPECT_EQ(TopPage(), notebookPageIds[kResultsPageIndex]);
}

TEST_F(SearchTest, OnlyTheFirstCharacterOfAnItemAsksForSubfolders)
{
    Make("a+b/top.txt");
    Make("a+b/sub/deep.txt");
    StartProgram();
    AddPath("t:\\a+b", false);
    TypePatterns("*.TXT");
    Go();
    EXPECT_EQ(Column(0), Names{"top.txt"});
}

TEST_F(SearchTest, AnUpperCasedStartPathFindsMixedCaseNames)
{
    Make("MixedDir/SubDir/FileName.Txt");
    StartProgram();
    AddPath("t:\\mixeddir", true);
    TypePatterns("*.txt");
    Go();
    EXPECT_EQ(Column(0), Names{"FileName.Txt"});
    EXPECT_EQ(Column(6), Names{"T:\\MIXEDDIR\\SubDir\\FileName.Txt"});
    EXPECT_TRUE(testkit::SavePicture(frame_, ::testing::TempDir() + "tandrel-search-found-x1.png"));
}

} // namespace
