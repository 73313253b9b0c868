// The Search page driven as a user drives it: start paths typed in and
// their question answered, patterns typed, Go! clicked, and the rows read
// off the Results page.
#pragma once

#include "ProgramFixture.h"
#include "finder/ResultsPage.h"
#include "finder/SearchEngine.h"
#include "finder/SearchPage.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "platform/container.h"
#include "platform/controls.h"
#include "platform/dos.h"
#include "testing/TestKit.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace searchsession
{

using Names = std::vector<std::string>;

inline constexpr USHORT kPatterns = 3004;
inline constexpr USHORT kEntry = 3029;
inline constexpr USHORT kGo = 3034;
inline constexpr USHORT kStop = 3035;

inline HWND OnSearchPage(USHORT id)
{
    return WinWindowFromID(searchPage.hwnd, id);
}

inline std::string TextOf(HWND hwnd)
{
    char text[300] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

inline void ClickOn(HWND hwnd)
{
    ASSERT_NE(hwnd, 0u);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    ASSERT_TRUE(testkit::Click(hwnd, 4, rect.yTop - 6));
    ASSERT_TRUE(testkit::WaitIdle());
}

// The status line of the notebook's page.
inline std::string StatusOf(HWND notebook, int index)
{
    char text[300] = "";
    BOOKTEXT book{text, sizeof text};
    WinSendMsg(notebook, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(notebookPageIds[index]),
               MPFROMP(&book));
    return text;
}

} // namespace searchsession

class SearchSession : public ProgramFixture
{
protected:
    using Names = searchsession::Names;

    void SetUp() override
    {
        ProgramFixture::SetUp();
        MapTreeWithoutStartPaths();
    }

    void StartProgram()
    {
        Start();
        GetControl(resultsPage, cnr_, kResultsContainer, kContainerType);
        ASSERT_NE(cnr_.hwnd, 0u);
    }

    std::string StatusOf(int index) const { return searchsession::StatusOf(notebook_, index); }

    // Types the path into the entry field, presses Enter and answers the
    // question about subfolders.
    void AddPath(const char* path, bool withSubfolders)
    {
        answer_ = withSubfolders ? MBID_YES : MBID_NO;
        Retype(searchsession::OnSearchPage(searchsession::kEntry), path);
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_GT(
            SHORT1FROMMR(WinSendMsg(searchsession::OnSearchPage(3028), LM_QUERYITEMCOUNT, 0, 0)), 0)
            << searchsession::TextOf(searchsession::OnSearchPage(searchsession::kEntry)) << " "
            << StatusOf(kSearchPageIndex);
    }

    static void Retype(HWND field, const char* text)
    {
        searchsession::ClickOn(field);
        testkit::Key(VK_END);
        for (std::size_t left = searchsession::TextOf(field).size(); left > 0; --left)
        {
            testkit::Key(VK_BACKSPACE);
        }
        testkit::Type(text);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_EQ(searchsession::TextOf(field), text);
    }

    static void TypePatterns(const char* patterns)
    {
        Retype(searchsession::OnSearchPage(searchsession::kPatterns), patterns);
    }

    // Clicks Go! and waits until the page is idle again; after a Stop, until
    // the final text shows.
    void Go(const char* finalText = nullptr)
    {
        const HWND go = searchsession::OnSearchPage(searchsession::kGo);
        ASSERT_NE(go, 0u);
        RECTL rect{};
        WinQueryWindowRect(go, &rect);
        ASSERT_TRUE(testkit::Click(go, 4, rect.yTop - 6));
        // Idle at once after a short search; after a long one, the click has
        // long been handled by the time this gives up.
        testkit::WaitIdle(2000);
        AwaitIdlePage(finalText);
    }

    // However long the search takes: under the sanitizers a large tree takes minutes.
    void AwaitIdlePage(const char* finalText)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < giveUp)
        {
            testkit::WaitIdle(200); // not idle while the search thread works
            if (WinIsWindowEnabled(searchsession::OnSearchPage(searchsession::kGo)) &&
                !WinIsWindowEnabled(searchsession::OnSearchPage(searchsession::kStop)) &&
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

    // The row whose Name cell shows the name, or none.
    PRECORDCORE RowNamed(const std::string& name)
    {
        for (PRECORDCORE record = CnrFirstRecord(cnr_); record != nullptr;
             record = CnrNextRecord(cnr_, record))
        {
            const String text = CnrGetFieldString(cnr_, record, resultColumns[0]);
            if (text.Text() != nullptr && text.Text() == name)
            {
                return record;
            }
        }
        return nullptr;
    }

    std::string Title() { return GetTextProperty(cnr_, PROP_CNRTITLE).Text(); }

    WindowDesc cnr_;
};
