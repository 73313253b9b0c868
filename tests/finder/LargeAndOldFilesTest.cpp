// Files beyond what a DOS status holds, searched as a user searches: sparse
// files of 2 GiB and more, files of 1970 (a time stamp of 0) and of 2200.
// The Size and Date criteria compare the true values and the rows show them.
#include "PageControls.h"
#include "SearchSession.h"
#include "support/LocalTime.h"
#include "support/TestRun.h"

#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Control ids on the Search page. The helpers below turn each into a window handle with
// searchsession::OnSearchPage.
constexpr USHORT kDateBox = 3005;
constexpr USHORT kDateOperator = 3006;
constexpr USHORT kDateFirst = 3007;
constexpr USHORT kDateSecond = 3009;
constexpr USHORT kYear = 3011;
constexpr USHORT kSizeBox = 3017;
constexpr USHORT kSizeOperator = 3018;
constexpr USHORT kSize = 3019;

// Breaks a time stamp into local calendar fields. tm_year counts from 1900 and tm_mon from 0, so a
// caller adds 1900 and 1 to get the numbers a row shows.
std::tm LocalFields(std::time_t moment)
{
    std::tm fields{};
    localtime_r(&moment, &fields);
    return fields;
}

class LargeAndOldFilesTest : public SearchSession
{
protected:
    // A file of the length that takes no disk, written at the moment.
    void MakeSparse(const std::string& name, long long length, std::time_t written)
    {
        const std::string path = Make(name);
        // truncate lengthens the file with a hole, so gigabytes cost no disk blocks. It also sets
        // the modification time to now, so the wanted time must be set after it.
        ASSERT_EQ(truncate(path.c_str(), length), 0) << name;
        // The first entry is the access time and the second the modification time, both on a whole
        // second.
        const timespec times[2] = {{written, 0}, {written, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << name;
    }

    // Clicks into the spin field, selects its text and types the new one.
    static void Enter(USHORT id, const std::string& text)
    {
        // The click must come first, because ReplaceFocusedText works on whichever control has the
        // focus. The point 3 units from the left edge, at half height, lies at the start of the
        // text.
        const HWND spin = searchsession::OnSearchPage(id);
        RECTL rect{};
        WinQueryWindowRect(spin, &rect);
        ASSERT_TRUE(testkit::Click(spin, 3, rect.yTop / 2));
        pagecontrols::ReplaceFocusedText(text, false);
        // Reads the text back, so a digit the field refused or cut off fails here and not later as
        // a puzzling search result.
        ASSERT_EQ(searchsession::TextOf(spin), text);
    }

    // The date fields take no typed text: they are spun with the arrow keys.
    static void SpinTo(USHORT id, int value)
    {
        // Reads the shown number, presses one arrow key towards the value and repeats until they
        // agree. If a press moves the field by one, going from 1980 to 2107 takes 127 presses.
        const HWND spin = searchsession::OnSearchPage(id);
        searchsession::ClickOn(spin);
        // The limit keeps a field that sticks or wraps round from hanging the test.
        for (int presses = 0; presses < 1000; ++presses)
        {
            // stoi reads decimal, so a padded "01" counts as 1. Text that does not start with a
            // number throws and fails the test.
            const int shown = std::stoi(searchsession::TextOf(spin));
            if (shown == value)
            {
                return;
            }
            // The key must be fully handled before the next round reads the text. A stale number
            // would cause one press too many.
            testkit::Key(shown < value ? VK_UP : VK_DOWN);
            ASSERT_TRUE(testkit::WaitIdle());
        }
        FAIL() << "the field did not reach " << value;
    }

    // "=", "<" or ">" from the operator's drop-down list, by keys: to the
    // top of the list, then down to the operator.
    static void Choose(USHORT id, const std::string& op)
    {
        const HWND list = searchsession::OnSearchPage(id);
        // The number of steps down from the top of the list, whose order is "=", "<", ">". Any
        // other string also gives 2 and then fails the comparison at the end.
        const int downs = op == "=" ? 0 : op == "<" ? 1 : 2;
        // Two passes, each opened by a click and ended by Enter. For ">" the first goes up twice
        // and takes "=", the second goes down twice and takes ">". For "=" the second pass presses
        // no arrow at all.
        for (const bool toTheTop : {true, false})
        {
            searchsession::ClickOn(list);
            // Two presses up reach the top from the lowest of the three entries, so the earlier
            // choice does not matter.
            for (int press = 0; press < (toTheTop ? 2 : downs); ++press)
            {
                testkit::Key(toTheTop ? VK_UP : VK_DOWN);
                ASSERT_TRUE(testkit::WaitIdle());
            }
            testkit::Key(VK_NEWLINE);
            ASSERT_TRUE(testkit::WaitIdle());
        }
        ASSERT_EQ(searchsession::TextOf(list), op);
    }

    // Walks the records of the results container in their order and reads the size column as 64
    // bits. The test pairs the numbers with Column(0) by index, so both must follow the same
    // order.
    std::vector<unsigned long long> Sizes()
    {
        std::vector<unsigned long long> sizes;
        for (PRECORDCORE record = CnrFirstRecord(cnr_); record != nullptr;
             record = CnrNextRecord(cnr_, record))
        {
            sizes.push_back(CnrGetFieldULongLong(cnr_, record, resultColumns[5]));
        }
        return sizes;
    }

    // Joins the date and time columns of each record into six numbers, year first and seconds
    // last, in record order like Sizes.
    std::vector<std::vector<int>> Dates()
    {
        std::vector<std::vector<int>> dates;
        for (PRECORDCORE record = CnrFirstRecord(cnr_); record != nullptr;
             record = CnrNextRecord(cnr_, record))
        {
            CDATE date{};
            CTIME time{};
            CnrGetFieldDate(cnr_, record, resultColumns[1], date);
            CnrGetFieldTime(cnr_, record, resultColumns[2], time);
            dates.push_back(
                {date.year, date.month, date.day, time.hours, time.minutes, time.seconds});
        }
        return dates;
    }
};

// The largest size the field takes is 2147483647; the files past it are
// told apart from it and from one another.
TEST_F(LargeAndOldFilesTest, SizesOfTwoGigabytesAndMoreAreComparedAndShownInFull)
{
    // All four files share one time, so only the size tells them apart.
    const std::time_t when = filetest::LocalTime(2021, 6, 15, 10, 15, 30);
    MakeSparse("SMALL.BIN", 4096, when);
    MakeSparse("EDGE.BIN", 2147483647LL, when);
    // 3221225472 bytes, which needs the LL suffix because the shift overflows an int. Squeezed
    // into a signed 32-bit number it would be -1073741824 and turn up under "<".
    MakeSparse("THREE.BIN", 3LL << 30, when);
    // 5368709121 bytes. Its low 32 bits alone are 1073741825, so a cut-off size would look smaller
    // than the limit and drop out of ">".
    MakeSparse("FIVE.BIN", (5LL << 30) + 1, when);
    struct Case
    {
        const char* op;
        Names found;
        std::vector<unsigned long long> sizes;
    };
    // "<" and ">" include the equal size, so EDGE.BIN is in every result. The names must stand in
    // alphabetical order here, since only the found rows are sorted before the comparison.
    const Case cases[] = {
        {"=", {"EDGE.BIN"}, {2147483647ULL}},
        {"<", {"EDGE.BIN", "SMALL.BIN"}, {2147483647ULL, 4096ULL}},
        {">", {"EDGE.BIN", "FIVE.BIN", "THREE.BIN"}, {2147483647ULL, 5368709121ULL, 3221225472ULL}},
    };
    StartProgram();
    AddPath("T:\\", false);
    TypePatterns("*.BIN");
    // Clicked once, ahead of the loop: the three searches rely on the box staying as this click
    // leaves it.
    searchsession::ClickOn(searchsession::OnSearchPage(kSizeBox));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.op);
        // Brings the Search page to the top again, whatever page the last search left there, so
        // the helpers can click its controls.
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]),
                   MPVOID);
        Choose(kSizeOperator, c.op);
        Enter(kSize, "2147483647");
        Go();
        // In the order of the folder: sort both by name.
        std::vector<std::pair<std::string, unsigned long long>> rows;
        const Names names = Column(0);
        const std::vector<unsigned long long> sizes = Sizes();
        // The loop below indexes sizes by the count of names, so a mismatch has to stop the test
        // first.
        ASSERT_EQ(names.size(), sizes.size());
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            rows.emplace_back(names[i], sizes[i]);
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::pair<std::string, unsigned long long>> expected;
        for (std::size_t i = 0; i < c.found.size(); ++i)
        {
            expected.emplace_back(c.found[i], c.sizes[i]);
        }
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(searchsession::TextOf(searchsession::OnSearchPage(kSize)), "2147483647");
    }
    EXPECT_TRUE(testkit::SavePicture(frame_, testrun::PictureFolder() +
                                                 "tandrel-results-large-files-x1.png"));
    EXPECT_EQ(Close(), 0);
}

// A time stamp of 0 is 1970 (in local time), not 1980 and not year 0; a
// file of 2200 is not taken for 2107. Day and month are 1 in either order
// of the date fields.
TEST_F(LargeAndOldFilesTest, DatesBefore1980AndAfter2107AreComparedAndShownAsThemselves)
{
    MakeSparse("EPOCH.TXT", 10, 0);
    // One hour before 1980 begins, the first year a DOS date can hold. The odd second would be
    // lost in a DOS time, which counts in steps of two.
    MakeSparse("Y1979.TXT", 20, filetest::LocalTime(1979, 12, 31, 23, 0, 1));
    MakeSparse("Y2000.TXT", 30, filetest::LocalTime(2000, 1, 1, 12, 0, 0));
    // A DOS date keeps the year as 7 bits from 1980. 2200 is 220 years on, which would wrap to 92
    // and read as 2072.
    MakeSparse("Y2200.TXT", 40, filetest::LocalTime(2200, 1, 1, 8, 9, 11));
    // The expected row is computed, not written out, because moment 0 depends on the time zone:
    // west of Greenwich it still falls on 31 December 1969.
    const std::tm epoch = LocalFields(0);
    const std::vector<int> epochRow = {epoch.tm_year + 1900, epoch.tm_mon + 1, epoch.tm_mday,
                                       epoch.tm_hour,        epoch.tm_min,     epoch.tm_sec};
    struct Case
    {
        const char* op;
        int year;
        Names found;
        std::vector<std::vector<int>> dates;
    };
    // Each year stands for its 1 January. "=" 2000 finds a file of 12:00, so the time of day does
    // not count, and "<" 2201 must find all four, the file of 2200 included.
    const Case cases[] = {
        {"=", 2000, {"Y2000.TXT"}, {{2000, 1, 1, 12, 0, 0}}},
        {"<", 1980, {"EPOCH.TXT", "Y1979.TXT"}, {epochRow, {1979, 12, 31, 23, 0, 1}}},
        {">", 2107, {"Y2200.TXT"}, {{2200, 1, 1, 8, 9, 11}}},
        {"=", 2200, {"Y2200.TXT"}, {{2200, 1, 1, 8, 9, 11}}},
        {"<",
         2201,
         {"EPOCH.TXT", "Y1979.TXT", "Y2000.TXT", "Y2200.TXT"},
         {epochRow, {1979, 12, 31, 23, 0, 1}, {2000, 1, 1, 12, 0, 0}, {2200, 1, 1, 8, 9, 11}}},
    };
    StartProgram();
    AddPath("T:\\", false);
    TypePatterns("*.TXT");
    searchsession::ClickOn(searchsession::OnSearchPage(kDateBox));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.year));
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]),
                   MPVOID);
        Choose(kDateOperator, c.op);
        // Day and month go to 1 before the year is spun. That date exists in every year, so no
        // step passes through a missing day such as 29 February.
        SpinTo(kDateFirst, 1);
        SpinTo(kDateSecond, 1);
        SpinTo(kYear, c.year);
        Go();
        std::vector<std::pair<std::string, std::vector<int>>> rows;
        const Names names = Column(0);
        const std::vector<std::vector<int>> dates = Dates();
        ASSERT_EQ(names.size(), dates.size());
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            rows.emplace_back(names[i], dates[i]);
        }
        // Pairs sort by name first, which gives the order in which the cases list their files.
        std::sort(rows.begin(), rows.end());
        std::vector<std::pair<std::string, std::vector<int>>> expected;
        for (std::size_t i = 0; i < c.found.size(); ++i)
        {
            expected.emplace_back(c.found[i], c.dates[i]);
        }
        EXPECT_EQ(rows, expected);
    }
    // Taken after the last case, so the picture holds all four rows.
    EXPECT_TRUE(testkit::SavePicture(frame_, testrun::PictureFolder() +
                                                 "tandrel-results-old-and-new-dates-x1.png"));
    EXPECT_EQ(Close(), 0);
}

} // namespace
