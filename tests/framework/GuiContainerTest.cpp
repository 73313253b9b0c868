// GUICONTAINER: the container set up from its template, its settings as
// properties, the record slots of its columns, the typed fields, what its
// records and columns own and give back, and its operations.
#include "framework/GuiContainer.h"

#include "FrameworkFixture.h"
#include "support/TestRun.h"
#include "testing/MessageTrace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

// The display scale of the drawing (gpi/Surface.h, which needs cairo's
// headers).
namespace platform::gpi
{
void SetDisplayScale(int scale);
int DisplayScale();
} // namespace platform::gpi

namespace
{

constexpr USHORT kDialog = 600;
constexpr USHORT kResults = 601; // mini records, seven columns
constexpr USHORT kImages = 602;  // full records, image titles and tree images
constexpr USHORT kBitmaps = 603; // CA_DRAWBITMAP
constexpr USHORT kPlain = 604;   // no control data
constexpr USHORT kPicture = 559;

constexpr ULONG kMiniCore = sizeof(MINIRECORDCORE);

// The slot of column i: behind the core, the container handle and the
// record's slot end, one CNR_SLOTSIZE slot each.
constexpr ULONG SlotOffset(ULONG core, ULONG slotSize, ULONG i)
{
    return core + 8 + slotSize * i;
}
// The same rule with a 28-byte core and 4-byte slots gives 36 to 60.
static_assert(SlotOffset(28, 4, 0) == 36 && SlotOffset(28, 4, 6) == 60);

LONG CountOf(const GraphicRef& image)
{
    return image.Entry() != nullptr ? image.Entry()->count : 0;
}

ULONG Attributes(const WindowDesc& cnr)
{
    CNRINFO info{};
    WinSendMsg(cnr.hwnd, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof(info)));
    return info.flWindowAttr;
}

std::string Text(const String& text)
{
    return text.Text() != nullptr ? text.Text() : "<null>";
}

class GuiContainerTest : public fwtest::FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(RegisterGuiContainer(hab_));
        InitWindowDesc(dialog_, kDialog, "Dialog", fwtest::DialogProc, 0);
        ASSERT_EQ(LoadWindow(dialog_, NullDesc), 1);
        testkit::WaitIdle();
    }
    void TearDown() override
    {
        if (dialog_.hwnd != 0)
        {
            DestroyLoadedWindow(dialog_);
        }
        FrameworkFixture::TearDown();
    }

    WindowDesc Cnr(USHORT id)
    {
        WindowDesc cnr;
        GetControl(dialog_, cnr, id, kContainerType);
        EXPECT_NE(cnr.hwnd, 0u) << "container " << id;
        return cnr;
    }

    std::vector<PFIELDINFO> Columns(const WindowDesc& cnr)
    {
        std::vector<PFIELDINFO> columns;
        for (PFIELDINFO column = CnrFirstColumn(cnr); column != nullptr;
             column = CnrNextColumn(cnr, column))
        {
            columns.push_back(column);
        }
        return columns;
    }

    std::vector<PRECORDCORE> Rows(const WindowDesc& cnr)
    {
        std::vector<PRECORDCORE> rows;
        for (PRECORDCORE row = CnrFirstRecord(cnr); row != nullptr; row = CnrNextRecord(cnr, row))
        {
            rows.push_back(row);
        }
        return rows;
    }

    // A results row as the search engine makes one.
    PRECORDCORE AddRow(const WindowDesc& cnr, const char* name, ULONG size)
    {
        const std::vector<PFIELDINFO> columns = Columns(cnr);
        PRECORDCORE row = CnrAllocRecords(cnr, 1);
        EXPECT_NE(row, nullptr);
        if (row == nullptr || columns.size() != 7)
        {
            return row;
        }
        EXPECT_EQ(CnrSetFieldString(cnr, row, columns[0], name), 1);
        EXPECT_EQ(CnrSetFieldDate(cnr, row, columns[1], 24, 12, 2026), 1);
        EXPECT_EQ(CnrSetFieldTime(cnr, row, columns[2], 9, 30, 15), 1);
        EXPECT_EQ(CnrSetFieldString(cnr, row, columns[3], "R__A"), 1);
        EXPECT_EQ(CnrSetFieldString(cnr, row, columns[4], "N/A"), 1);
        EXPECT_EQ(CnrSetFieldULong(cnr, row, columns[5], size), 1);
        EXPECT_EQ(
            CnrSetFieldString(cnr, row, columns[6], std::string("C:\\DATA\\").append(name).c_str()),
            1);
        EXPECT_GT(CnrInsertRecords(cnr, row, CnrPosition<RECORDCORE>(CMA_END), nullptr, CMA_TOP, 1,
                                   FALSE),
                  0);
        return row;
    }

    WindowDesc dialog_;
};

// ---- the class ---------------------------------------------------------------

TEST_F(GuiContainerTest, KeepsItsDataBetweenTheSystemWordsAndTheFrameworkData)
{
    CLASSINFO base{};
    CLASSINFO own{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_CONTAINER, &base));
    ASSERT_TRUE(WinQueryClassInfo(hab_, kGuiContainerClass, &own));
    EXPECT_EQ(own.flClassStyle, base.flClassStyle & ~(CS_PUBLIC | CS_CLIPSIBLINGS));
    EXPECT_EQ(own.cbWindowData, base.cbWindowData + sizeof(void*) + kFrameworkDataSize);

    const WindowDesc cnr = Cnr(kResults);
    EXPECT_EQ(GetDataIndex(cnr.hwnd), LONG(base.cbWindowData + sizeof(void*)));
    WindowDesc reported;
    QueryWindowDesc(reported, cnr.hwnd);
    EXPECT_STREQ(reported.typeName, kContainerType);
    EXPECT_EQ(reported.proc, own.pfnWindowProc);
    EXPECT_EQ(reported.id, kResults);
    EXPECT_EQ(reported.hwnd, cnr.hwnd);
    EXPECT_EQ(reported.client, cnr.hwnd);
    EXPECT_EQ(reported.parent, dialog_.hwnd);

    // The pointer property lives in the framework data and leaves the
    // private block alone.
    CnrPrivateData* data = CnrDataOf(cnr.hwnd);
    ASSERT_NE(data, nullptr);
    const GraphicRef wait = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
    SetProperty(cnr, PROP_POINTER, &wait);
    const auto* pointer = static_cast<const GraphicRef*>(GetPointerProperty(cnr, PROP_POINTER));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(GraphicHandle(*pointer), GraphicHandle(wait));
    EXPECT_EQ(CnrDataOf(cnr.hwnd), data);
    SetProperty(cnr, PROP_POINTER, static_cast<const void*>(nullptr));
    ReleaseGraphicHandle(GraphicHandle(wait));
}

TEST_F(GuiContainerTest, GivesThePaintingOfItsBackgroundToTheOwner)
{
    const WindowDesc cnr = Cnr(kResults);
    OWNERBACKGROUND background{cnr.hwnd, 0, RECTL{0, 0, 10, 10}, CID_LEFTDVWND};
    tracetest::Recording recording(dialog_.hwnd);
    WinSendMsg(cnr.hwnd, CM_PAINTBACKGROUND, &background, nullptr);
    const std::vector<tracetest::Step> steps =
        tracetest::Only(recording.Take(), {CM_PAINTBACKGROUND});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].hwnd, dialog_.hwnd);
    EXPECT_EQ(*steps[0].mp1, MPFROMSHORT(kResults));
    EXPECT_EQ(*steps[0].mp2, MPFROMP(&background));
}

TEST_F(GuiContainerTest, WithoutAWindowEveryOperationGivesNothing)
{
    WindowDesc none;
    EXPECT_EQ(CnrAllocRecords(none, 1), nullptr);
    EXPECT_EQ(CnrAllocColumns(none, 1), nullptr);
    EXPECT_EQ(CnrFreeRecords(none, nullptr, 0), 0);
    EXPECT_EQ(CnrRemoveRecords(none, nullptr, 0, TRUE), 0);
    EXPECT_EQ(CnrFirstRecord(none), nullptr);
    EXPECT_EQ(CnrFirstColumn(none), nullptr);
    RecordDesc record;
    EXPECT_EQ(CnrGetRecordDesc(none, nullptr, record), 0);
    EXPECT_EQ(CnrGetFieldString(none, nullptr, nullptr).Text(), nullptr);
    char* text = nullptr;
    CNREDITDATA edit{sizeof(CNREDITDATA), 0, nullptr, nullptr, &text, 4, CID_LEFTDVWND};
    EXPECT_EQ(CnrReallocEditText(none, &edit), 0);
    EXPECT_EQ(text, nullptr);
}

// ---- control data ---------------------------------------------------------------

TEST_F(GuiContainerTest, SevenColumnsOfMiniRecordsTakeConsecutiveSlots)
{
    const WindowDesc cnr = Cnr(kResults);
    const std::vector<PFIELDINFO> columns = Columns(cnr);
    ASSERT_EQ(columns.size(), 7u);
    for (ULONG i = 0; i < 7; ++i)
    {
        EXPECT_EQ(columns[i]->offStruct, SlotOffset(kMiniCore, CNR_SLOTSIZE, i)) << "column " << i;
    }
    CnrPrivateData* data = CnrDataOf(cnr.hwnd);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->slotEnd, SlotOffset(kMiniCore, CNR_SLOTSIZE, 6));

    // Records get the slot end and one slot more beyond their core.
    tracetest::Recording recording(cnr.hwnd);
    PRECORDCORE row = CnrAllocRecords(cnr, 1);
    ASSERT_NE(row, nullptr);
    const std::vector<tracetest::Step> steps = tracetest::Only(recording.Take(), {CM_ALLOCRECORD});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(LONGFROMMP(*steps[0].mp1), data->slotEnd + CNR_SLOTSIZE);
    EXPECT_EQ(row->cb, kMiniCore);
    EXPECT_EQ(CnrFreeRecords(cnr, row, 1), 1);
}

TEST_F(GuiContainerTest, TheTemplateGivesTheColumnsAndSettings)
{
    const WindowDesc results = Cnr(kResults);
    const char* titles[] = {"Name", "Date", "Time", "Attributes", "EA Size", "Size", "Full Path"};
    const ULONG types[] = {CFA_STRING, CFA_DATE,  CFA_TIME,  CFA_STRING,
                           CFA_STRING, CFA_ULONG, CFA_STRING};
    std::vector<PFIELDINFO> columns = Columns(results);
    ASSERT_EQ(columns.size(), 7u);
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        ColumnDesc desc;
        ASSERT_EQ(CnrGetColumnDesc(results, columns[i], desc), 1);
        EXPECT_EQ(Text(desc.title), titles[i]);
        EXPECT_EQ(desc.dataType, types[i]);
        EXPECT_EQ(desc.titleFlags, CFA_CENTER | CFA_VCENTER | CFA_FITITLEREADONLY);
        EXPECT_EQ(desc.width, 0u);
        EXPECT_EQ(desc.next, i + 1 < columns.size() ? columns[i + 1] : nullptr);
    }
    EXPECT_EQ(Text(GetTextProperty(results, PROP_CNRTITLE)), "Files matching search pattern");
    EXPECT_EQ(GetProperty(results, PROP_CNRVIEW), LONG(CV_DETAIL | CV_MINI));
    EXPECT_EQ(GetProperty(results, PROP_CNRTITLESTYLE),
              LONG(CA_TITLESEPARATOR | CA_TITLECENTER | CA_TITLEREADONLY));
    EXPECT_EQ(GetProperty(results, PROP_CNRCOLUMNTITLES), 1);
    EXPECT_EQ(GetProperty(results, PROP_CNRTREELINE), 1);
    EXPECT_EQ(GetProperty(results, PROP_CNRIMAGEKIND), LONG(CA_DRAWICON));
    EXPECT_EQ(GetProperty(results, PROP_CNRCOLUMNCOUNT), 7);
    EXPECT_EQ(GetProperty(results, PROP_CNRSPLITBAR), -1);

    // The image title takes two bytes, so the columns after it read right.
    const WindowDesc images = Cnr(kImages);
    columns = Columns(images);
    ASSERT_EQ(columns.size(), 3u);
    ColumnDesc first;
    ColumnDesc second;
    ColumnDesc third;
    ASSERT_EQ(CnrGetColumnDesc(images, columns[0], first), 1);
    ASSERT_EQ(CnrGetColumnDesc(images, columns[1], second), 1);
    ASSERT_EQ(CnrGetColumnDesc(images, columns[2], third), 1);
    EXPECT_EQ(first.dataType, CFA_BITMAPORICON);
    EXPECT_EQ(first.titleFlags, CFA_BITMAPORICON | CFA_CENTER);
    EXPECT_NE(GraphicHandle(first.titleImage), 0u);
    EXPECT_EQ(GraphicType(first.titleImage), GRAPHIC_ICON);
    EXPECT_EQ(first.width, 20u);
    EXPECT_EQ(Text(second.title), "Text");
    EXPECT_EQ(second.dataType, CFA_STRING);
    EXPECT_EQ(second.dataFlags, CFA_LEFT);
    EXPECT_EQ(second.width, 60u);
    EXPECT_EQ(Text(third.title), "Count");
    EXPECT_EQ(third.dataType, CFA_ULONG);
    EXPECT_EQ(GetPointerProperty(images, PROP_CNROBJECTCOLUMN), columns[0]);
    EXPECT_EQ(GetPointerProperty(images, PROP_CNRLASTLEFT), columns[1]);
    EXPECT_EQ(GetTextProperty(images, PROP_CNRTITLE).Text(), nullptr);

    struct Setting
    {
        USHORT property;
        LONG value;
    };
    for (const Setting& s :
         {Setting{PROP_CNRORIGINX, 3}, Setting{PROP_CNRORIGINY, 4}, Setting{PROP_CNRDELTA, 5},
          Setting{PROP_CNRIMAGEWIDTH, 16}, Setting{PROP_CNRIMAGEHEIGHT, 17},
          Setting{PROP_CNRTREEIMAGEWIDTH, 18}, Setting{PROP_CNRTREEIMAGEHEIGHT, 19},
          Setting{PROP_CNRLINESPACING, 2}, Setting{PROP_CNRTREEINDENT, 11},
          Setting{PROP_CNRTREELINEWIDTH, 1}, Setting{PROP_CNRSPLITBAR, 40}})
    {
        EXPECT_EQ(GetProperty(images, s.property), s.value) << "property " << s.property;
    }
    for (const USHORT property : {PROP_CNREXPANDED, PROP_CNRCOLLAPSED})
    {
        const auto* image = static_cast<const GraphicRef*>(GetPointerProperty(images, property));
        ASSERT_NE(image, nullptr);
        EXPECT_NE(GraphicHandle(*image), 0u);
        EXPECT_EQ(GraphicType(*image), GRAPHIC_ICON);
    }

    // A container that draws bitmaps loads bitmaps.
    const WindowDesc bitmaps = Cnr(kBitmaps);
    ColumnDesc picture;
    ASSERT_EQ(CnrGetColumnDesc(bitmaps, CnrFirstColumn(bitmaps), picture), 1);
    EXPECT_EQ(GraphicType(picture.titleImage), GRAPHIC_BITMAP);
    EXPECT_NE(GraphicHandle(picture.titleImage), 0u);
    const auto* expanded =
        static_cast<const GraphicRef*>(GetPointerProperty(bitmaps, PROP_CNREXPANDED));
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(GraphicType(*expanded), GRAPHIC_BITMAP);
    const auto* collapsed =
        static_cast<const GraphicRef*>(GetPointerProperty(bitmaps, PROP_CNRCOLLAPSED));
    ASSERT_NE(collapsed, nullptr);
    EXPECT_EQ(collapsed->Entry(), nullptr);

    // Without control data: no columns, the system's settings.
    const WindowDesc plain = Cnr(kPlain);
    EXPECT_EQ(CnrFirstColumn(plain), nullptr);
    EXPECT_EQ(GetProperty(plain, PROP_CNRCOLUMNCOUNT), 0);
}

// Builds the control data of a container with the given column bytes.
std::vector<std::byte> ControlData(ULONG columnCount, const std::vector<std::byte>& columns)
{
    std::vector<std::byte> data(ContainerCtlData::kColumns, std::byte{0});
    auto put32 = [&](std::size_t at, ULONG value) { std::memcpy(&data[at], &value, 4); };
    put32(ContainerCtlData::kAttributes, CV_DETAIL | CA_DETAILSVIEWTITLES);
    for (const std::size_t at : {ContainerCtlData::kLineSpacing, ContainerCtlData::kTreeIndent,
                                 ContainerCtlData::kTreeLine, ContainerCtlData::kSplitBar})
    {
        put32(at, ULONG(-1));
    }
    put32(ContainerCtlData::kColumnCount, columnCount);
    data.insert(data.end(), columns.begin(), columns.end());
    const auto length = static_cast<USHORT>(data.size());
    std::memcpy(&data[0], &length, 2);
    return data;
}

std::vector<std::byte> Column(ULONG flData, ULONG flTitle, const char* title, ULONG width)
{
    std::vector<std::byte> out;
    auto put = [&](const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::byte*>(p);
        out.insert(out.end(), b, b + n);
    };
    put(&flData, 4);
    put(&flTitle, 4);
    const ULONG size = ULONG(std::strlen(title) + 1);
    put(&size, 4);
    put(title, size);
    put(&width, 4);
    const USHORT no = 0;
    put(&no, 2);
    put(&no, 2);
    return out;
}

TEST_F(GuiContainerTest, ControlDataThatRunsPastItsLengthCreatesNothing)
{
    std::vector<std::byte> one = Column(CFA_STRING, CFA_CENTER, "One", 0);
    const std::vector<std::byte> good = ControlData(1, one);
    const HWND made =
        WinCreateWindow(dialog_.hwnd, kGuiContainerClass, "", 0, 0, 0, 50, 50, dialog_.hwnd,
                        HWND_TOP, 700, const_cast<std::byte*>(good.data()), nullptr);
    ASSERT_NE(made, 0u);
    WindowDesc cnr;
    GetControl(dialog_, cnr, 700, kContainerType);
    ColumnDesc desc;
    EXPECT_EQ(CnrGetColumnDesc(cnr, CnrFirstColumn(cnr), desc), 1);
    EXPECT_EQ(Text(desc.title), "One");
    WinDestroyWindow(made);

    // Two columns announced, one there; and a title without its zero byte.
    const std::vector<std::byte> shortOfColumns = ControlData(2, one);
    EXPECT_EQ(WinCreateWindow(dialog_.hwnd, kGuiContainerClass, "", 0, 0, 0, 50, 50, dialog_.hwnd,
                              HWND_TOP, 701, const_cast<std::byte*>(shortOfColumns.data()),
                              nullptr),
              0u);
    std::vector<std::byte> unended = ControlData(1, one);
    unended.resize(ContainerCtlData::kColumns + 14); // into the title
    const auto length = static_cast<USHORT>(unended.size());
    std::memcpy(unended.data(), &length, 2);
    EXPECT_EQ(WinCreateWindow(dialog_.hwnd, kGuiContainerClass, "", 0, 0, 0, 50, 50, dialog_.hwnd,
                              HWND_TOP, 702, unended.data(), nullptr),
              0u);
}

// ---- properties --------------------------------------------------------------------

TEST_F(GuiContainerTest, ColumnTitlesInTheirCurrentStateSendNothing)
{
    const WindowDesc cnr = Cnr(kResults);
    {
        tracetest::Recording recording(cnr.hwnd);
        EXPECT_EQ(SetProperty(cnr, PROP_CNRCOLUMNTITLES, 1), 0);
        EXPECT_TRUE(tracetest::Matches(tracetest::Only(recording.Take(), {CM_SETCNRINFO}), {}));
    }
    {
        tracetest::Recording recording(cnr.hwnd);
        SetProperty(cnr, PROP_CNRCOLUMNTITLES, 0);
        EXPECT_TRUE(tracetest::Matches(tracetest::Only(recording.Take(), {CM_SETCNRINFO}),
                                       {{pmtrace::Kind::Sent, cnr.hwnd, CM_SETCNRINFO}}));
    }
    EXPECT_EQ(GetProperty(cnr, PROP_CNRCOLUMNTITLES), 0);
    EXPECT_EQ(GetProperty(cnr, PROP_CNRVIEW), LONG(CV_DETAIL | CV_MINI));
}

struct PropertyCase
{
    USHORT property;
    LONG value;
    LONG expected;
};

class GuiContainerPropertyTest : public GuiContainerTest,
                                 public ::testing::WithParamInterface<PropertyCase>
{
};

TEST_P(GuiContainerPropertyTest, IsWrittenAndReadBack)
{
    const PropertyCase c = GetParam();
    const WindowDesc cnr = Cnr(kImages);
    SetProperty(cnr, c.property, c.value);
    EXPECT_EQ(GetProperty(cnr, c.property), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GuiContainerPropertyTest,
    ::testing::Values(
        PropertyCase{PROP_CNRVIEW, LONG(CV_ICON | 0x100), LONG(CV_ICON)},
        PropertyCase{PROP_CNRNOTHING, 5, 0},
        PropertyCase{PROP_CNRIMAGEKIND, LONG(CA_DRAWBITMAP | CA_TREELINE), LONG(CA_DRAWBITMAP)},
        PropertyCase{PROP_CNRTARGETEMPH, LONG(CA_MIXEDTARGETEMPH), LONG(CA_MIXEDTARGETEMPH)},
        PropertyCase{PROP_CNRTREELINE, 7, 1},
        PropertyCase{PROP_CNRTITLESTYLE, LONG(CA_TITLELEFT | CV_ICON), LONG(CA_TITLELEFT)},
        PropertyCase{PROP_CNRDELTA, 9, 9}, PropertyCase{PROP_CNRRECORDCOUNT, 12, 0},
        PropertyCase{PROP_CNRLINESPACING, 6, 6}, PropertyCase{PROP_CNRTREEINDENT, 13, 13},
        PropertyCase{PROP_CNRTREELINEWIDTH, 2, 2}, PropertyCase{PROP_CNRCOLUMNCOUNT, 12, 3},
        PropertyCase{PROP_CNRSPLITBAR, 70, 70}, PropertyCase{PROP_CNRORIGINX, -5, -5},
        PropertyCase{PROP_CNRORIGINY, 8, 8}, PropertyCase{PROP_CNRIMAGEWIDTH, 24, 24},
        PropertyCase{PROP_CNRIMAGEHEIGHT, 25, 25}, PropertyCase{PROP_CNRTREEIMAGEWIDTH, 14, 14},
        PropertyCase{PROP_CNRTREEIMAGEHEIGHT, 15, 15}, PropertyCase{PROP_WIDTH, 120, 120}));

TEST_F(GuiContainerTest, TheTitleIsCopiedAndSwitchesTheTitleAttribute)
{
    const WindowDesc cnr = Cnr(kImages);
    EXPECT_EQ(GetProperty(cnr, PROP_CNRTITLESTYLE), 0);
    String title = "17  files matching search pattern";
    SetTextProperty(cnr, PROP_CNRTITLE, title);
    title = "changed";
    EXPECT_EQ(Text(GetTextProperty(cnr, PROP_CNRTITLE)), "17  files matching search pattern");
    EXPECT_NE(Attributes(cnr) & CA_CONTAINERTITLE, 0u);
    SetTextProperty(cnr, PROP_CNRTITLE, "");
    EXPECT_EQ(GetTextProperty(cnr, PROP_CNRTITLE).Text(), nullptr);
    EXPECT_EQ(Attributes(cnr) & CA_CONTAINERTITLE, 0u);
}

TEST_F(GuiContainerTest, TheGenericPropertiesStayThoseOfEveryWindow)
{
    const WindowDesc cnr = Cnr(kResults);
    SetProperty(cnr, PROP_ENABLED, 0);
    EXPECT_FALSE(WinIsWindowEnabled(cnr.hwnd));
    SetProperty(cnr, PROP_ENABLED, 1);
    EXPECT_TRUE(WinIsWindowEnabled(cnr.hwnd));
    SetProperty(cnr, PROP_VISIBLE, 0);
    EXPECT_FALSE(WinIsWindowVisible(cnr.hwnd));
    SetProperty(cnr, PROP_HEIGHT, 80);
    EXPECT_EQ(GetProperty(cnr, PROP_HEIGHT), 80);
}

TEST_F(GuiContainerTest, ATreeImageHoldsOneCountWhileItIsSet)
{
    const WindowDesc cnr = Cnr(kImages);
    const GraphicRef image = LoadGraphic(GRAPHIC_ICON, kPicture, 0);
    ASSERT_NE(GraphicHandle(image), 0u);
    const LONG before = CountOf(image);
    SetProperty(cnr, PROP_CNREXPANDED, &image);
    EXPECT_EQ(CountOf(image), before + 1);
    const auto* answer = static_cast<const GraphicRef*>(GetPointerProperty(cnr, PROP_CNREXPANDED));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Entry(), image.Entry());
    SetProperty(cnr, PROP_CNREXPANDED, static_cast<const void*>(nullptr));
    // The answer above still holds its count until the next question.
    answer = static_cast<const GraphicRef*>(GetPointerProperty(cnr, PROP_CNREXPANDED));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Entry(), nullptr);
    EXPECT_EQ(CountOf(image), before);
    ReleaseGraphicHandle(GraphicHandle(image));
}

// ---- records and fields --------------------------------------------------------------

TEST_F(GuiContainerTest, TypedFieldsRefuseTheWrongType)
{
    const WindowDesc cnr = Cnr(kResults);
    const std::vector<PFIELDINFO> columns = Columns(cnr);
    ASSERT_EQ(columns.size(), 7u);
    PRECORDCORE row = CnrAllocRecords(cnr, 1);
    ASSERT_NE(row, nullptr);
    const PFIELDINFO name = columns[0];
    const PFIELDINFO date = columns[1];
    const PFIELDINFO time = columns[2];
    const PFIELDINFO size = columns[5];

    EXPECT_EQ(CnrSetFieldString(cnr, row, name, "REPORT.TXT"), 1);
    EXPECT_EQ(CnrSetFieldULong(cnr, row, name, 5), 0);
    EXPECT_EQ(Text(CnrGetFieldString(cnr, row, name)), "REPORT.TXT");
    EXPECT_EQ(CnrGetFieldULong(cnr, row, name), 0u);

    EXPECT_EQ(CnrSetFieldULong(cnr, row, size, 123456), 1);
    EXPECT_EQ(CnrSetFieldString(cnr, row, size, "x"), 0);
    EXPECT_EQ(CnrGetFieldULong(cnr, row, size), 123456u);
    EXPECT_EQ(CnrGetFieldString(cnr, row, size).Text(), nullptr);

    EXPECT_EQ(CnrSetFieldDate(cnr, row, date, 24, 12, 2026), 1);
    EXPECT_EQ(CnrSetFieldTime(cnr, row, date, 1, 2, 3), 0);
    CDATE day{};
    ASSERT_EQ(CnrGetFieldDate(cnr, row, date, day), 1);
    EXPECT_EQ(day.day, 24);
    EXPECT_EQ(day.month, 12);
    EXPECT_EQ(day.year, 2026);
    CTIME clock{};
    EXPECT_EQ(CnrGetFieldTime(cnr, row, date, clock), 0);

    EXPECT_EQ(CnrSetFieldTime(cnr, row, time, 9, 30, 15), 1);
    ASSERT_EQ(CnrGetFieldTime(cnr, row, time, clock), 1);
    EXPECT_EQ(clock.hours, 9);
    EXPECT_EQ(clock.minutes, 30);
    EXPECT_EQ(clock.seconds, 15);
    EXPECT_EQ(CnrSetFieldImage(cnr, row, time, GraphicRef()), 0);

    // The raw slots hold what the container shows.
    const auto* bytes = reinterpret_cast<const std::byte*>(row);
    ULONG raw = 0;
    std::memcpy(&raw, bytes + size->offStruct, sizeof(raw));
    EXPECT_EQ(raw, 123456u);
    const char* text = nullptr;
    std::memcpy(&text, bytes + name->offStruct, sizeof(text));
    EXPECT_STREQ(text, "REPORT.TXT");

    // The empty text is no text; missing records and columns are refused.
    EXPECT_EQ(CnrSetFieldString(cnr, row, name, ""), 1);
    std::memcpy(&text, bytes + name->offStruct, sizeof(text));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(CnrGetFieldString(cnr, row, name).Text(), nullptr);
    EXPECT_EQ(CnrSetFieldString(cnr, nullptr, name, "x"), 0);
    EXPECT_EQ(CnrSetFieldString(cnr, row, nullptr, "x"), 0);
    EXPECT_EQ(CnrFreeRecords(cnr, row, 1), 1);
}

TEST_F(GuiContainerTest, ARecordAllocatedBeforeAColumnHasNoSlotForIt)
{
    const WindowDesc cnr = Cnr(kResults);
    PRECORDCORE early = CnrAllocRecords(cnr, 1);
    ASSERT_NE(early, nullptr);
    const ULONG slotEnd = CnrDataOf(cnr.hwnd)->slotEnd;
    PFIELDINFO later = CnrAllocColumns(cnr, 1);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->offStruct, slotEnd + CNR_SLOTSIZE);
    later->flData = CFA_STRING;
    ASSERT_GT(CnrInsertColumns(cnr, later, CnrPosition<FIELDINFO>(CMA_END), 1, TRUE), 0);
    EXPECT_EQ(CnrSetFieldString(cnr, early, later, "beyond"), 0);
    PRECORDCORE fresh = CnrAllocRecords(cnr, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(CnrSetFieldString(cnr, fresh, later, "inside"), 1);
    EXPECT_EQ(Text(CnrGetFieldString(cnr, fresh, later)), "inside");
    // Freeing walks every column the wrapper knows, within each record's room.
    EXPECT_EQ(CnrFreeRecords(cnr, nullptr, 0), 1);
    EXPECT_EQ(CnrDataOf(cnr.hwnd)->records.first, nullptr);
}

TEST_F(GuiContainerTest, RecordDescriptionsOwnTheirTextsAndImages)
{
    const WindowDesc cnr = Cnr(kImages);
    const GraphicRef image = LoadGraphic(GRAPHIC_ICON, kPicture, 0);
    const LONG before = CountOf(image);
    PRECORDCORE row = CnrAllocRecords(cnr, 1);
    ASSERT_NE(row, nullptr);
    RecordDesc desc;
    ASSERT_EQ(CnrGetRecordDesc(cnr, row, desc), 1);
    EXPECT_EQ(desc.attributes, 0u);
    EXPECT_EQ(desc.iconText.Text(), nullptr);
    desc.attributes = CRA_SELECTED;
    desc.x = 4;
    desc.y = 5;
    desc.iconText = "icon";
    desc.text = "text";
    desc.name = "";
    desc.icon = image;
    desc.miniIcon = image;
    desc.expanded = image;
    ASSERT_EQ(CnrSetRecordDesc(cnr, row, desc), 1);
    EXPECT_EQ(CountOf(image), before + 3 + 3); // the record's three and desc's three
    EXPECT_STREQ(row->pszIcon, "icon");
    EXPECT_EQ(row->pszName, nullptr);
    EXPECT_EQ(row->hptrIcon, GraphicHandle(image));
    ASSERT_NE(row->pTreeItemDesc, nullptr);
    EXPECT_EQ(row->pTreeItemDesc->hptrExpanded, GraphicHandle(image));

    // An unchanged text stays the same buffer.
    const char* kept = row->pszText;
    RecordDesc again;
    ASSERT_EQ(CnrGetRecordDesc(cnr, row, again), 1);
    EXPECT_EQ(Text(again.text), "text");
    EXPECT_EQ(again.x, 4);
    EXPECT_EQ(again.icon.Entry(), image.Entry());
    again.iconText = "other";
    again.icon = GraphicRef();
    ASSERT_EQ(CnrSetRecordDesc(cnr, row, again), 1);
    EXPECT_EQ(row->pszText, kept);
    EXPECT_STREQ(row->pszIcon, "other");
    EXPECT_EQ(row->hptrIcon, 0u);

    desc = RecordDesc();
    again = RecordDesc();
    EXPECT_EQ(CountOf(image), before + 2);
    EXPECT_EQ(CnrFreeRecords(cnr, row, 1), 1);
    EXPECT_EQ(CountOf(image), before);
    ReleaseGraphicHandle(GraphicHandle(image));
}

TEST_F(GuiContainerTest, FreeingEveryRecordStopsAtOneStillShown)
{
    const WindowDesc cnr = Cnr(kResults);
    const PFIELDINFO name = CnrFirstColumn(cnr);
    PRECORDCORE a = AddRow(cnr, "A.TXT", 1);
    PRECORDCORE b = AddRow(cnr, "B.TXT", 2);
    PRECORDCORE c = AddRow(cnr, "C.TXT", 3);
    ASSERT_NE(c, nullptr);
    EXPECT_GE(CnrRemoveRecords(cnr, a, 1, TRUE), 0);
    EXPECT_GE(CnrRemoveRecords(cnr, c, 1, TRUE), 0);

    // A is freed; B, still shown, and C after it keep all they have.
    EXPECT_EQ(CnrFreeRecords(cnr, nullptr, 0), 0);
    EXPECT_EQ(CnrDataOf(cnr.hwnd)->records.first->item, b);
    EXPECT_EQ(Text(CnrGetFieldString(cnr, b, name)), "B.TXT");
    EXPECT_EQ(Text(CnrGetFieldString(cnr, c, name)), "C.TXT");

    EXPECT_GE(CnrRemoveRecords(cnr, nullptr, 0, TRUE), 0);
    EXPECT_EQ(CnrFreeRecords(cnr, nullptr, 0), 1);
    EXPECT_EQ(CnrDataOf(cnr.hwnd)->records.first, nullptr);
}

TEST_F(GuiContainerTest, RemovedRecordsStayAllocatedUntilFreed)
{
    const WindowDesc cnr = Cnr(kResults);
    PRECORDCORE a = AddRow(cnr, "A.TXT", 1);
    PRECORDCORE b = AddRow(cnr, "B.TXT", 2);
    PRECORDCORE c = AddRow(cnr, "C.TXT", 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Rows(cnr), (std::vector<PRECORDCORE>{a, b, c}));
    EXPECT_EQ(GetProperty(cnr, PROP_CNRRECORDCOUNT), 3);

    // An inserted record is refused and keeps all it has.
    const PFIELDINFO name = CnrFirstColumn(cnr);
    EXPECT_EQ(CnrFreeRecords(cnr, b, 1), 0);
    EXPECT_EQ(Text(CnrGetFieldString(cnr, b, name)), "B.TXT");

    EXPECT_GE(CnrRemoveRecords(cnr, b, 1, TRUE), 0);
    EXPECT_EQ(Rows(cnr), (std::vector<PRECORDCORE>{a, c}));
    EXPECT_EQ(Text(CnrGetFieldString(cnr, b, name)), "B.TXT");

    // A record from elsewhere is not the wrapper's to free.
    PRECORDCORE foreign = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(cnr.hwnd, CM_ALLOCRECORD, MPFROMLONG(64), MPFROMLONG(1))));
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(CnrFreeRecords(cnr, foreign, 1), 0);
    EXPECT_NE(LONGFROMMR(WinSendMsg(cnr.hwnd, CM_FREERECORD, &foreign, MPFROMLONG(1))), 0u);

    // Emptying the results as a new search does.
    EXPECT_GE(CnrRemoveRecords(cnr, nullptr, 0, TRUE), 0);
    EXPECT_EQ(CnrFirstRecord(cnr), nullptr);
    EXPECT_EQ(CnrFreeRecords(cnr, nullptr, 0), 1);
    EXPECT_EQ(CnrDataOf(cnr.hwnd)->records.first, nullptr);
    EXPECT_EQ(CnrDataOf(cnr.hwnd)->records.last, nullptr);
}

TEST_F(GuiContainerTest, SelectionAndOrderAreWalkedThroughTheOperations)
{
    const WindowDesc cnr = Cnr(kResults);
    PRECORDCORE a = AddRow(cnr, "A.TXT", 30);
    PRECORDCORE b = AddRow(cnr, "B.TXT", 10);
    PRECORDCORE c = AddRow(cnr, "C.TXT", 20);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CnrInvalidateRecords(cnr, nullptr, 0, 0), 1);
    EXPECT_EQ(CnrNextSelected(cnr, CnrPosition<RECORDCORE>(CMA_FIRST)), nullptr);
    EXPECT_NE(CnrSetEmphasis(cnr, a, CRA_SELECTED, TRUE), 0);
    EXPECT_NE(CnrSetEmphasis(cnr, c, CRA_SELECTED, TRUE), 0);
    PRECORDCORE first = CnrNextSelected(cnr, CnrPosition<RECORDCORE>(CMA_FIRST));
    EXPECT_EQ(first, a);
    EXPECT_EQ(CnrNextSelected(cnr, first), c);
    EXPECT_EQ(CnrNextSelected(cnr, c), nullptr);
    EXPECT_EQ(GetPointerProperty(cnr, PROP_CNRFIRSTSELECTED), a);
    EXPECT_EQ(CnrLastRecord(cnr), c);
    EXPECT_EQ(CnrPrevRecord(cnr, c), b);

    // Sorting goes through the wrapper's adapter with the user value.
    const PFIELDINFO size = Columns(cnr)[5];
    struct Sorting
    {
        const WindowDesc* cnr;
        PFIELDINFO size;
        int calls;
    } sorting{&cnr, size, 0};
    auto bySize = [](PRECORDCORE p1, PRECORDCORE p2, PVOID user) -> SHORT
    {
        auto* s = static_cast<Sorting*>(user);
        ++s->calls;
        const ULONG x = CnrGetFieldULong(*s->cnr, p1, s->size);
        const ULONG y = CnrGetFieldULong(*s->cnr, p2, s->size);
        return SHORT(x < y ? -1 : x > y ? 1 : 0);
    };
    CnrSortRecords(cnr, bySize, &sorting);
    EXPECT_GT(sorting.calls, 0);
    EXPECT_EQ(Rows(cnr), (std::vector<PRECORDCORE>{b, c, a}));

    // The automatic sort places new records.
    CnrSetAutoSort(cnr, bySize, &sorting);
    PRECORDCORE d = AddRow(cnr, "D.TXT", 15);
    EXPECT_EQ(Rows(cnr), (std::vector<PRECORDCORE>{b, d, c, a}));
    CnrSetAutoSort(cnr, nullptr, nullptr);
    CnrRemoveRecords(cnr, nullptr, 0, FALSE);
    CnrFreeRecords(cnr, nullptr, 0);
}

TEST_F(GuiContainerTest, TheFilterAdapterHandsOnTheUserValue)
{
    const WindowDesc cnr = Cnr(kResults);
    PRECORDCORE a = AddRow(cnr, "A.TXT", 1);
    PRECORDCORE b = AddRow(cnr, "B.TXT", 2);
    PRECORDCORE c = AddRow(cnr, "C.TXT", 3);
    ASSERT_NE(c, nullptr);
    struct Filtering
    {
        const WindowDesc* cnr;
        PFIELDINFO size;
    } filtering{&cnr, Columns(cnr)[5]};
    auto odd = [](PRECORDCORE record, PVOID user) -> BOOL
    {
        const auto* f = static_cast<const Filtering*>(user);
        return (CnrGetFieldULong(*f->cnr, record, f->size) % 2) != 0 ? TRUE : FALSE;
    };
    EXPECT_NE(CnrFilterRecords(cnr, odd, &filtering), 0);
    EXPECT_EQ(a->flRecordAttr & CRA_FILTERED, 0u);
    EXPECT_NE(b->flRecordAttr & CRA_FILTERED, 0u);
    EXPECT_EQ(c->flRecordAttr & CRA_FILTERED, 0u);
    EXPECT_NE(CnrFilterRecords(cnr, nullptr, nullptr), 0);
    EXPECT_EQ(b->flRecordAttr & CRA_FILTERED, 0u);
    CnrRemoveRecords(cnr, nullptr, 0, FALSE);
    EXPECT_EQ(CnrFreeRecords(cnr, nullptr, 0), 1);
}

TEST_F(GuiContainerTest, PictureOfTheResults)
{
    const int displayScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        platform::gpi::SetDisplayScale(scale);
        DestroyLoadedWindow(dialog_);
        InitWindowDesc(dialog_, kDialog, "Dialog", fwtest::DialogProc, 0);
        ASSERT_EQ(LoadWindow(dialog_, NullDesc), 1);
        const WindowDesc cnr = Cnr(kResults);
        SetTextProperty(cnr, PROP_CNRTITLE, "3  files matching search pattern");
        AddRow(cnr, "AUTOEXEC.BAT", 1024);
        PRECORDCORE selected = AddRow(cnr, "CONFIG.SYS", 2048);
        AddRow(cnr, "README.TXT", 77);
        CnrSetEmphasis(cnr, selected, CRA_SELECTED, TRUE);
        CnrInvalidateRecords(cnr, nullptr, 0, 0);
        WinShowWindow(dialog_.hwnd, TRUE);
        testkit::WaitIdle();
        const std::string path =
            testrun::PictureFolder() + "tandrel-guicontainer-x" + std::to_string(scale) + ".png";
        EXPECT_TRUE(testkit::SavePicture(dialog_.hwnd, path));
        CnrRemoveRecords(cnr, nullptr, 0, FALSE);
        CnrFreeRecords(cnr, nullptr, 0);
    }
    platform::gpi::SetDisplayScale(displayScale);
}

TEST_F(GuiContainerTest, ColumnDescriptionsReplaceTitlesInPlace)
{
    const WindowDesc cnr = Cnr(kResults);
    const std::vector<const char*> titles = {
        "Name", "Date", "Time", "Attributes", "EA Size (Bytes)", "Size", "Full Path"};
    PFIELDINFO column = CnrFirstColumn(cnr);
    for (const char* title : titles)
    {
        ColumnDesc desc;
        ASSERT_EQ(CnrGetColumnDesc(cnr, column, desc), 1);
        desc.title = title;
        ASSERT_EQ(CnrSetColumnDesc(cnr, column, desc), 1);
        column = desc.next;
    }
    EXPECT_EQ(column, nullptr);
    const std::vector<PFIELDINFO> columns = Columns(cnr);
    EXPECT_STREQ(static_cast<const char*>(columns[4]->pTitleData), "EA Size (Bytes)");
    EXPECT_EQ(columns[4]->flData, CFA_STRING | CFA_RIGHT | CFA_VCENTER | CFA_SEPARATOR |
                                      CFA_HORZSEPARATOR | CFA_FIREADONLY);

    // An image title holds a count; back to a text it gives it back.
    const GraphicRef image = LoadGraphic(GRAPHIC_ICON, kPicture, 0);
    const LONG before = CountOf(image);
    ColumnDesc desc;
    ASSERT_EQ(CnrGetColumnDesc(cnr, columns[0], desc), 1);
    desc.titleFlags |= CFA_BITMAPORICON;
    desc.titleImage = image;
    ASSERT_EQ(CnrSetColumnDesc(cnr, columns[0], desc), 1);
    desc = ColumnDesc();
    EXPECT_EQ(CountOf(image), before + 1);
    ASSERT_EQ(CnrGetColumnDesc(cnr, columns[0], desc), 1);
    desc.titleFlags &= ~CFA_BITMAPORICON;
    desc.titleImage = GraphicRef();
    desc.title = "";
    ASSERT_EQ(CnrSetColumnDesc(cnr, columns[0], desc), 1);
    EXPECT_EQ(columns[0]->pTitleData, nullptr);
    EXPECT_EQ(CountOf(image), before);
    EXPECT_EQ(CnrGetColumnDesc(cnr, nullptr, desc), 0);
    ReleaseGraphicHandle(GraphicHandle(image));
}

TEST_F(GuiContainerTest, DestroyGivesBackEveryCount)
{
    const WindowDesc cnr = Cnr(kImages);
    const GraphicRef image = LoadGraphic(GRAPHIC_ICON, kPicture, 0);
    const LONG before = CountOf(image);
    const std::vector<PFIELDINFO> columns = Columns(cnr);
    ASSERT_EQ(columns.size(), 3u);
    PRECORDCORE inserted = CnrAllocRecords(cnr, 1);
    PRECORDCORE removed = CnrAllocRecords(cnr, 1);
    ASSERT_NE(removed, nullptr);
    for (PRECORDCORE row : {inserted, removed})
    {
        EXPECT_EQ(CnrSetFieldImage(cnr, row, columns[0], image), 1);
        EXPECT_EQ(CnrSetFieldString(cnr, row, columns[1], "kept"), 1);
        EXPECT_EQ(CnrSetRecordIcon(cnr, row, image), 1);
    }
    EXPECT_EQ(CountOf(image), before + 4);
    ASSERT_GT(CnrInsertRecords(cnr, inserted, CnrPosition<RECORDCORE>(CMA_END), nullptr, CMA_TOP, 1,
                               TRUE),
              0);

    // The images the template loaded: their handles stop existing.
    ColumnDesc title;
    ASSERT_EQ(CnrGetColumnDesc(cnr, columns[0], title), 1);
    const LHANDLE titleHandle = GraphicHandle(title.titleImage);
    title = ColumnDesc();
    const auto* tree = static_cast<const GraphicRef*>(GetPointerProperty(cnr, PROP_CNREXPANDED));
    ASSERT_NE(tree, nullptr);
    const LHANDLE treeHandle = GraphicHandle(*tree);
    ASSERT_NE(titleHandle, 0u);
    ASSERT_NE(treeHandle, 0u);

    ASSERT_TRUE(WinDestroyWindow(cnr.hwnd));
    EXPECT_EQ(CountOf(image), before);
    EXPECT_FALSE(AddRefGraphicHandle(titleHandle));
    EXPECT_FALSE(AddRefGraphicHandle(treeHandle));
    ReleaseGraphicHandle(GraphicHandle(image));
}

TEST_F(GuiContainerTest, FreeingAColumnEmptiesItsSlotsForTheNextOne)
{
    const WindowDesc cnr = Cnr(kPlain);
    PFIELDINFO date = CnrAllocColumns(cnr, 1);
    ASSERT_NE(date, nullptr);
    date->flData = CFA_DATE;
    PRECORDCORE row = CnrAllocRecords(cnr, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(CnrSetFieldDate(cnr, row, date, 1, 2, 2003), 1);
    const ULONG offset = date->offStruct;
    EXPECT_EQ(offset, SlotOffset(kMiniCore, CNR_SLOTSIZE, 0));
    EXPECT_EQ(CnrFreeColumns(cnr, date, 1), 1);
    EXPECT_EQ(CnrDataOf(cnr.hwnd)->slotEnd, 0u);

    // The slot comes round again, empty, for a text column.
    PFIELDINFO text = CnrAllocColumns(cnr, 1);
    ASSERT_NE(text, nullptr);
    text->flData = CFA_STRING;
    EXPECT_EQ(text->offStruct, offset);
    EXPECT_EQ(CnrGetFieldString(cnr, row, text).Text(), nullptr);
    EXPECT_EQ(CnrSetFieldString(cnr, row, text, "fresh"), 1);
    EXPECT_EQ(CnrFreeRecords(cnr, nullptr, 0), 1);
    EXPECT_EQ(CnrFreeColumns(cnr, nullptr, 0), 1);
}

TEST_F(GuiContainerTest, ReallocatedEditTextsKeepTheirBeginning)
{
    const WindowDesc cnr = Cnr(kResults);
    auto* text = static_cast<char*>(std::malloc(4));
    std::memcpy(text, "abc", 4);
    CNREDITDATA edit{sizeof(CNREDITDATA), cnr.hwnd, nullptr, nullptr, &text, 40, CID_LEFTDVWND};
    ASSERT_EQ(CnrReallocEditText(cnr, &edit), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    std::memset(text, 'x', 40);
    text[40] = '\0'; // room for cbText bytes and the zero byte
    std::free(text);

    char* none = nullptr;
    edit.ppszText = &none;
    edit.cbText = 8;
    ASSERT_EQ(CnrReallocEditText(cnr, &edit), 1);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none, "");
    std::free(none);

    edit.ppszText = nullptr;
    EXPECT_EQ(CnrReallocEditText(cnr, &edit), 0);
    EXPECT_EQ(CnrReallocEditText(cnr, nullptr), 0);
}

// The Results page's answers to the container's editing notifications.
std::vector<USHORT>& EditCodes()
{
    static std::vector<USHORT> codes;
    return codes;
}

MRESULT RenamingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == kResults)
    {
        const USHORT code = SHORT2FROMMP(mp1);
        if (code == CN_BEGINEDIT || code == CN_REALLOCPSZ || code == CN_ENDEDIT)
        {
            EditCodes().push_back(code);
        }
        if (code == CN_REALLOCPSZ)
        {
            WindowDesc cnr;
            cnr.hwnd = WinWindowFromID(hwnd, kResults);
            return MRFROMLONG(CnrReallocEditText(cnr, static_cast<const CNREDITDATA*>(mp2)));
        }
        return nullptr;
    }
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

TEST_F(GuiContainerTest, AnInPlaceRenameGrowsTheRecordsOwnText)
{
    DestroyLoadedWindow(dialog_);
    EditCodes().clear();
    InitWindowDesc(dialog_, kDialog, "Dialog", RenamingProc, 0);
    ASSERT_EQ(LoadWindow(dialog_, NullDesc), 1);
    testkit::WaitIdle();
    const WindowDesc cnr = Cnr(kResults);
    PRECORDCORE row = AddRow(cnr, "A.TXT", 1);
    ASSERT_NE(row, nullptr);
    CnrInvalidateRecords(cnr, nullptr, 0, 0);
    testkit::WaitIdle();
    const PFIELDINFO name = CnrFirstColumn(cnr);
    ASSERT_NE(CnrOpenEdit(cnr, row, name, CID_LEFTDVWND), 0);
    testkit::WaitIdle();
    ASSERT_TRUE(testkit::Type("A much longer name.txt"));
    testkit::Key(VK_NEWLINE);
    testkit::WaitIdle();
    EXPECT_EQ(EditCodes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
    EXPECT_EQ(Text(CnrGetFieldString(cnr, row, name)), "A much longer name.txt");
    CnrRemoveRecords(cnr, nullptr, 0, TRUE);
    EXPECT_EQ(CnrFreeRecords(cnr, nullptr, 0), 1);
}

TEST_F(GuiContainerTest, TheSearchThreadFillsRecordsThroughTheMainThread)
{
    const WindowDesc cnr = Cnr(kResults);
    std::atomic<bool> done{false};
    std::promise<int> inserted;
    std::thread search(
        [&]()
        {
            const HAB hab = WinInitialize(0);
            const HMQ hmq = WinCreateMsgQueue(hab, 32);
            std::vector<PFIELDINFO> columns;
            for (PFIELDINFO column = CnrFirstColumn(cnr); column != nullptr;
                 column = CnrNextColumn(cnr, column))
            {
                columns.push_back(column);
            }
            int count = 0;
            for (int i = 0; i < 20 && columns.size() == 7; ++i)
            {
                PRECORDCORE row = CnrAllocRecords(cnr, 1);
                const std::string name = "F" + std::to_string(i) + ".TXT";
                CnrSetFieldString(cnr, row, columns[0], name.c_str());
                CnrSetFieldULong(cnr, row, columns[5], ULONG(i));
                count += CnrInsertRecords(cnr, row, CnrPosition<RECORDCORE>(CMA_END), nullptr,
                                          CMA_TOP, 1, FALSE) > 0
                             ? 1
                             : 0;
            }
            CnrInvalidateRecords(cnr, nullptr, 0, 0);
            inserted.set_value(count);
            done = true;
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
    while (!done)
    {
        testkit::Pump(hab_);
        std::this_thread::yield();
    }
    search.join();
    EXPECT_EQ(inserted.get_future().get(), 20);
    const std::vector<PRECORDCORE> rows = Rows(cnr);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(Text(CnrGetFieldString(cnr, rows[7], CnrFirstColumn(cnr))), "F7.TXT");
    CnrRemoveRecords(cnr, nullptr, 0, TRUE);
    EXPECT_EQ(CnrFreeRecords(cnr, nullptr, 0), 1);
}

} // namespace
