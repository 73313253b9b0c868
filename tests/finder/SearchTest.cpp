// The whole program searching as a user starts it: Go!, Stop, the texts on
// the status line and the rows on the Results page.
#include "SearchSession.h"
#include "platform/prf.h"
#include "support/TestRun.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace searchsession;

HWND notebookWindow = 0;

std::string PageStatus(int index)
{
    return searchsession::StatusOf(notebookWindow, index);
}

// Stop pressed while the first row goes in: the search thread waits for the
// row meanwhile, so it sees the flag before its next file.
PFNWP containerProc = nullptr;
bool stopAtFirstRow = false;
bool goAgainAfterStop = false;
std::string statusAtStop;
bool animatedAtStop = false;
bool animatedAfterStop = true;
bool quitAtFirstRow = false;

MRESULT PressStopOnFirstRow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const MRESULT answer = containerProc(hwnd, msg, mp1, mp2);
    if (msg == CM_INSERTRECORD && quitAtFirstRow)
    {
        quitAtFirstRow = false;
        std::raise(SIGTERM); // as the session manager ends the program
    }
    if (msg == CM_INSERTRECORD && stopAtFirstRow)
    {
        stopAtFirstRow = false;
        const HWND animation = WinWindowFromID(searchPage.hwnd, 3036);
        animatedAtStop = WinIsWindowVisible(animation) != FALSE;
        WinSendMsg(searchPage.hwnd, WM_COMMAND, MPFROMSHORT(kStop),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        statusAtStop = PageStatus(kSearchPageIndex);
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

class SearchTest : public SearchSession
{
protected:
    void TearDown() override
    {
        if (containerProc != nullptr)
        {
            WinSubclassWindow(cnr_.hwnd, containerProc);
            containerProc = nullptr;
        }
        SearchSession::TearDown();
    }

    void StartProgram()
    {
        SearchSession::StartProgram();
        notebookWindow = notebook_;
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
    EXPECT_EQ(Column(6), Names{"T:\\MixedDir\\SubDir\\FileName.Txt"});
    EXPECT_TRUE(
        testkit::SavePicture(frame_, testrun::PictureFolder() + "tandrel-search-found-x1.png"));
}

TEST_F(SearchTest, EndedDuringASearchTheProgramClosesWithItsSettingsSaved)
{
    StartSearchStoppedAtItsFirstRow();
    stopAtFirstRow = false;
    quitAtFirstRow = true;
    {
        std::lock_guard lock(mutex_);
        boxes_.clear(); // the question about subfolders
    }
    const HWND go = OnSearchPage(kGo);
    RECTL rect{};
    WinQueryWindowRect(go, &rect);
    ASSERT_TRUE(testkit::Click(go, 4, rect.yTop - 6));
    EXPECT_EQ(Join(), 0);
    EXPECT_FALSE(quitAtFirstRow) << "the search never found a row";
    ULONG size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Tandrel", "DLGMain", &size));
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Tandrel", "WNDSearch", &size));
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

} // namespace
