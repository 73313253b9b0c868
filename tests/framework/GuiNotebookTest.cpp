// GUINOTEBOOK: registration and type name, the tab and page-button sizes of
// its control data, the page count and top page properties, the page
// operations, and the order in which it deletes its pages when it goes.
#include "framework/GuiNotebook.h"

#include "FrameworkFixture.h"
#include "testing/MessageTrace.h"

#include <array>
#include <string>

namespace
{

using fwtest::FrameworkFixture;

constexpr USHORT kNotebookDialogId = 580;
constexpr USHORT kSizedId = 581;
constexpr USHORT kPlainBookId = 582;
constexpr USHORT kPageStyle = BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE;

LONG Answer(MRESULT mr)
{
    return static_cast<LONG>(reinterpret_cast<std::intptr_t>(mr));
}

MPARAM Id(ULONG id)
{
    return MPFROMLONG(LONG(id));
}

class GuiNotebookTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(RegisterGuiNotebook(hab_));
        InitWindowDesc(dialog_, kNotebookDialogId, "Frame", nullptr, 0);
    }
    void TearDown() override
    {
        pmtrace::Stop();
        if (dialog_.hwnd != 0)
        {
            DestroyLoadedWindow(dialog_);
        }
        WinSetFocus(HWND_DESKTOP, 0);
        FrameworkFixture::TearDown();
    }

    void Load()
    {
        ASSERT_EQ(LoadWindow(dialog_, NullDesc), 1);
        WinShowWindow(dialog_.hwnd, TRUE);
        WindowDesc client;
        client.hwnd = client.client = dialog_.hwnd;
        GetControl(client, book_, kSizedId, "Notebook");
        GetControl(client, plain_, kPlainBookId, "Notebook");
        ASSERT_NE(book_.hwnd, 0u);
        ASSERT_NE(plain_.hwnd, 0u);
    }

    // Three pages as the main window inserts them, each a plain window.
    void InsertThreePages()
    {
        ULONG after = 0;
        for (std::size_t i = 0; i < 3; ++i)
        {
            pages_[i].hwnd = pages_[i].client =
                WinCreateWindow(HWND_DESKTOP, fwtest::kControlClass, "", 0, 0, 0, 100, 80, 0,
                                HWND_TOP, USHORT(600 + i), nullptr, nullptr);
            ids_[i] = InsertNotebookPage(book_, after, pages_[i], kPageStyle,
                                         after == 0 ? BKA_FIRST : BKA_NEXT);
            ASSERT_NE(ids_[i], 0u);
            after = ids_[i];
        }
    }

    WindowDesc dialog_;
    WindowDesc book_;
    WindowDesc plain_;
    std::array<WindowDesc, 3> pages_;
    std::array<ULONG, 3> ids_{};
};

TEST_F(GuiNotebookTest, IsASuperclassWithFrameworkData)
{
    Load();
    CLASSINFO base{};
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_NOTEBOOK, &base));
    ASSERT_TRUE(WinQueryClassInfo(hab_, kGuiNotebookClass, &info));
    EXPECT_EQ(info.cbWindowData, base.cbWindowData + kFrameworkDataSize);
    EXPECT_EQ(info.flClassStyle, base.flClassStyle & ~CS_PUBLIC);
    EXPECT_EQ(GetDataIndex(book_.hwnd), LONG(base.cbWindowData));
    WindowDesc desc;
    QueryWindowDesc(desc, book_.hwnd);
    EXPECT_STREQ(desc.typeName, "Notebook");
    EXPECT_EQ(desc.id, kSizedId);
}

TEST_F(GuiNotebookTest, ControlDataSendsOnlyTheGivenSizesMajorTabsFirst)
{
    tracetest::Recording recording;
    Load();
    const std::vector<tracetest::Step> sent =
        tracetest::Only(recording.Take(), {BKM_SETDIMENSIONS});
    const std::vector<tracetest::Step> expected{
        {pmtrace::Kind::Sent, book_.hwnd, BKM_SETDIMENSIONS, MPFROM2SHORT(120, 32),
         MPFROMSHORT(BKA_MAJORTAB)},
        {pmtrace::Kind::Sent, book_.hwnd, BKM_SETDIMENSIONS, MPFROM2SHORT(25, 20),
         MPFROMSHORT(BKA_PAGEBUTTON)},
    };
    ASSERT_TRUE(tracetest::Matches(sent, expected)) << "the notebook without data hears none";
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE(tracetest::SameStep(sent[i], expected[i])) << tracetest::Describe(sent);
    }
}

TEST_F(GuiNotebookTest, PageCountAndTopPageProperties)
{
    Load();
    EXPECT_EQ(GetProperty(book_, 21), 0);
    InsertThreePages();
    EXPECT_EQ(GetProperty(book_, 21), 3);
    EXPECT_EQ(SetProperty(book_, 21, 7), 0);
    EXPECT_EQ(GetProperty(book_, 21), 3);
    EXPECT_EQ(ULONG(GetProperty(book_, 22)), ids_[0]);
    SetProperty(book_, 22, LONG(ids_[1]));
    EXPECT_EQ(ULONG(GetProperty(book_, 22)), ids_[1]);
    EXPECT_NE(WinIsWindowVisible(pages_[1].hwnd), FALSE);
    EXPECT_EQ(WinIsWindowVisible(pages_[0].hwnd), FALSE);
    // The generic properties still answer.
    EXPECT_EQ(GetProperty(book_, 1), kSizedId);
}

TEST_F(GuiNotebookTest, PageOperations)
{
    Load();
    InsertThreePages();
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(
            HWND(Answer(WinSendMsg(book_.hwnd, BKM_QUERYPAGEWINDOWHWND, Id(ids_[i]), nullptr))),
            pages_[i].hwnd);
        EXPECT_EQ(WinSendMsg(book_.hwnd, BKM_QUERYPAGEDATA, Id(ids_[i]), nullptr),
                  static_cast<MRESULT>(&pages_[i]));
    }
    // A refused insertion sets no window and no data.
    {
        tracetest::Recording recording(book_.hwnd);
        WindowDesc stray;
        EXPECT_EQ(InsertNotebookPage(book_, ids_[2] + 99, stray, kPageStyle, BKA_NEXT), 0u);
        EXPECT_TRUE(
            tracetest::Only(recording.Take(), {BKM_SETPAGEWINDOWHWND, BKM_SETPAGEDATA}).empty());
    }
    EXPECT_TRUE(SetNotebookTabText(book_, ids_[0], "~Search"));
    EXPECT_TRUE(SetNotebookStatusText(book_, ids_[0], "Searching Files..."));
    auto text = [this](ULONG msg, ULONG id)
    {
        char buffer[64] = {};
        BOOKTEXT query{buffer, sizeof(buffer)};
        WinSendMsg(book_.hwnd, msg, Id(id), MPFROMP(&query));
        return std::string(buffer);
    };
    EXPECT_EQ(text(BKM_QUERYTABTEXT, ids_[0]), "~Search");
    EXPECT_EQ(text(BKM_QUERYSTATUSLINETEXT, ids_[0]), "Searching Files...");
    EXPECT_TRUE(SetNotebookStatusText(book_, ids_[0], String()));
    EXPECT_EQ(text(BKM_QUERYSTATUSLINETEXT, ids_[0]), "");
    EXPECT_FALSE(SetNotebookTabText(book_, ids_[2] + 99, "x"));

    // Deleting a page detaches its window first and leaves it alive.
    EXPECT_TRUE(DeleteNotebookPage(book_, ids_[0], BKA_SINGLE));
    EXPECT_EQ(GetProperty(book_, 21), 2);
    EXPECT_NE(WinIsWindow(hab_, pages_[0].hwnd), FALSE);
    // A page that is not there stops at the tab bitmap, before any deletion.
    tracetest::Recording recording(book_.hwnd);
    EXPECT_FALSE(DeleteNotebookPage(book_, ids_[0], BKA_SINGLE));
    EXPECT_TRUE(tracetest::Only(recording.Take(), {BKM_SETPAGEWINDOWHWND, BKM_DELETEPAGE}).empty());
    WinDestroyWindow(pages_[0].hwnd);
}

TEST_F(GuiNotebookTest, DestroyingDeletesTheTopPageLast)
{
    Load();
    InsertThreePages();
    SetProperty(book_, 22, LONG(ids_[1]));
    const HWND book = book_.hwnd;
    tracetest::Recording recording(book);
    WinDestroyWindow(book);
    const std::vector<tracetest::Step> deleted =
        tracetest::Only(recording.Take(), {BKM_DELETEPAGE});
    ASSERT_EQ(deleted.size(), 3u);
    const std::array<ULONG, 3> order{ids_[0], ids_[2], ids_[1]};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(*deleted[i].mp1, Id(order[i]));
        EXPECT_EQ(*deleted[i].mp2, MPFROMSHORT(2));
    }
}

TEST_F(GuiNotebookTest, EachDeletionClearsTextsBitmapWindowAndDataFirst)
{
    Load();
    InsertThreePages();
    tracetest::Recording recording(book_.hwnd);
    EXPECT_TRUE(DeleteNotebookPage(book_, ids_[2], BKA_SINGLE));
    const std::vector<tracetest::Step> steps =
        tracetest::Only(recording.Take(),
                        {BKM_SETSTATUSLINETEXT, BKM_SETTABTEXT, BKM_QUERYTABBITMAP,
                         BKM_SETTABBITMAP, BKM_SETPAGEWINDOWHWND, BKM_SETPAGEDATA, BKM_DELETEPAGE});
    const HWND b = book_.hwnd;
    const auto sent = pmtrace::Kind::Sent;
    EXPECT_TRUE(tracetest::Matches(steps, {{sent, b, BKM_SETSTATUSLINETEXT},
                                           {sent, b, BKM_SETTABTEXT},
                                           {sent, b, BKM_QUERYTABBITMAP},
                                           {sent, b, BKM_SETTABBITMAP},
                                           {sent, b, BKM_SETPAGEWINDOWHWND},
                                           {sent, b, BKM_SETPAGEDATA},
                                           {sent, b, BKM_DELETEPAGE}}));
    EXPECT_NE(WinIsWindow(hab_, pages_[2].hwnd), FALSE);
    WinDestroyWindow(pages_[2].hwnd);
}

} // namespace
