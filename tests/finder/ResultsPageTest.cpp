// The Results page in the running program: its look after start, its size in
// the notebook, and the keys and clicks that must not close it.
#include "finder/ResultsPage.h"

#include "ProgramFixture.h"
#include "finder/SearchEngine.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "platform/container.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

std::string WindowText(HWND hwnd)
{
    char text[128] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

class ResultsPageTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 32);
    }

    void TearDown() override
    {
        ProgramFixture::TearDown();
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }

    void StartOnResults()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        page_ = resultsPage.hwnd;
        ASSERT_NE(page_, 0u);
        GetControl(resultsPage, cnr_, kResultsContainer, kContainerType);
        ASSERT_NE(cnr_.hwnd, 0u);
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kResultsPageIndex]),
                   MPVOID);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    PFIELDINFO Column(int index)
    {
        PFIELDINFO column = CnrFirstColumn(cnr_);
        for (int at = 0; at < index; ++at)
        {
            column = CnrNextColumn(cnr_, column);
        }
        return column;
    }

    // A row as the search thread inserts it, for a file of the tree.
    PRECORDCORE AddRow(const char* name, ULONG size)
    {
        Make(name);
        const PRECORDCORE row = CnrAllocRecords(cnr_, 1);
        CnrSetFieldString(cnr_, row, Column(0), name);
        CnrSetFieldDate(cnr_, row, Column(1), 22, 12, 2026);
        CnrSetFieldTime(cnr_, row, Column(2), 12, 30, 0);
        CnrSetFieldString(cnr_, row, Column(3), "___A");
        CnrSetFieldString(cnr_, row, Column(4), "N/A");
        CnrSetFieldULong(cnr_, row, Column(5), size);
        CnrSetFieldString(cnr_, row, Column(6), (std::string("T:\\") + name).c_str());
        CnrInsertRecords(cnr_, row, CnrPosition<RECORDCORE>(CMA_END), nullptr, CMA_TOP, 1, TRUE);
        return row;
    }

    bool PageShown()
    {
        return WinIsWindowVisible(page_) && TopPage() == notebookPageIds[kResultsPageIndex];
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND page_ = 0;
    WindowDesc cnr_;
};

TEST_F(ResultsPageTest, AfterStartTheContainerIsEmptyWithItsTitles)
{
    StartOnResults();
    EXPECT_EQ(std::string(GetTextProperty(cnr_, PROP_CNRTITLE).Text()), "Search Results");
    Strings titles;
    for (PFIELDINFO column = CnrFirstColumn(cnr_); column != nullptr;
         column = CnrNextColumn(cnr_, column))
    {
        ColumnDesc desc;
        ASSERT_EQ(CnrGetColumnDesc(cnr_, column, desc), 1);
        titles.emplace_back(desc.title.Text());
    }
    EXPECT_EQ(titles,
              (Strings{"Name", "Date", "Time", "Attributes", "EA Size", "Size", "Full Path"}));
    EXPECT_EQ(GetProperty(cnr_, PROP_CNRRECORDCOUNT), 0);
    EXPECT_EQ(CnrFirstRecord(cnr_), nullptr);
    const Strings buttons = {
        WindowText(WinWindowFromID(page_, kResultsEditButton)),
        WindowText(WinWindowFromID(page_, kResultsRunButton)),
        WindowText(WinWindowFromID(page_, kResultsAllButton)),
        WindowText(WinWindowFromID(page_, kResultsNoneButton)),
        WindowText(WinWindowFromID(page_, kResultsHelpButton)),
    };
    EXPECT_EQ(buttons, (Strings{"~Edit", "~Run", "A~ll", "~None", "~Help"}));
    EXPECT_EQ(Close(), 0);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(ResultsPageTest, TheContainerFollowsThePageSize)
{
    StartOnResults();
    struct Size
    {
        LONG cx, cy;
    };
    for (const Size& size : {Size{820, 560}, Size{560, 400}, Size{700, 480}})
    {
        SCOPED_TRACE(size.cx);
        WinSetWindowPos(frame_, 0, 0, 0, size.cx, size.cy, SWP_SIZE);
        ASSERT_TRUE(testkit::WaitIdle());
        SWP page{};
        SWP container{};
        SWP edit{};
        WinQueryWindowPos(page_, &page);
        WinQueryWindowPos(cnr_.hwnd, &container);
        WinQueryWindowPos(WinWindowFromID(page_, kResultsEditButton), &edit);
        EXPECT_EQ(container.cx, page.cx);
        EXPECT_EQ(container.cy, page.cy - edit.cy - 10);
        EXPECT_GT(container.y, edit.y + edit.cy - 1);
    }
    EXPECT_EQ(Close(), 0);
}

TEST_F(ResultsPageTest, EnterAndDoubleClickRunAndNeverCloseThePage)
{
    StartOnResults();
    const PRECORDCORE row = AddRow("A.TXT", 1);
    CnrSetEmphasis(cnr_, row, CRA_SELECTED | CRA_CURSORED, TRUE);
    answer_ = MBID_NO;
    const std::string runQuestion = "Open the selected files with their default applications?";

    WinSetFocus(HWND_DESKTOP, cnr_.hwnd);
    ASSERT_TRUE(testkit::WaitIdle());
    testkit::Key(VK_NEWLINE);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], runQuestion);
    EXPECT_TRUE(PageShown());

    LONG x = 0, y = 0, cx = 0, cy = 0;
    CnrQueryRecordRect(cnr_, row, FALSE, CMA_TEXT, x, y, cx, cy);
    // Away from the Name cell, where a click on a selected row starts a rename.
    ASSERT_TRUE(testkit::DoubleClick(cnr_.hwnd, x + cx / 2, y + cy / 2));
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1], runQuestion);
    EXPECT_TRUE(PageShown());

    // Enter on a button and Esc reach the page as commands, which it keeps.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(page_, kResultsAllButton));
    testkit::Key(VK_ESC);
    for (USHORT command : {USHORT(DID_OK), USHORT(DID_CANCEL)})
    {
        WinPostMsg(page_, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    }
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(PageShown());
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(Close(), 0);
}

TEST_F(ResultsPageTest, ActivationFocusesEdit)
{
    StartOnResults();
    WinSetFocus(HWND_DESKTOP, cnr_.hwnd);
    WinSendMsg(page_, WM_ACTIVATE, MPFROMSHORT(TRUE), MPVOID);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(page_, kResultsEditButton));
    EXPECT_EQ(Close(), 0);
}

} // namespace
