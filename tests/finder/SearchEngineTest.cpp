// The search engine on real trees, with the program's windows standing: which
// files each criterion lets through, what a row holds, and how a walk ends.
#include "finder/SearchEngine.h"

#include "ProgramFixture.h"
#include "finder/ResultsPage.h"
#include "finder/SearchCriteria.h"
#include "foundation/FileInfo.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "platform/container.h"
#include "platform/dos.h"
#include "platform/prf.h"
#include "support/LocalTime.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

using Names = std::vector<std::string>;

std::tm Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    return fields;
}

// Counts the insertions the container takes and sets the cancel flag when the
// chosen one arrives, or refuses them from the chosen one on.
std::atomic<int> insertsSeen{0};
std::atomic<int> cancelAtInsert{0};
std::atomic<int> refuseFromInsert{0};
PFNWP containerProc = nullptr;

MRESULT WatchInserts(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == CM_INSERTRECORD)
    {
        const int seen = ++insertsSeen;
        if (seen == cancelAtInsert.load())
        {
            cancelRequested = 1;
        }
        if (refuseFromInsert.load() != 0 && seen >= refuseFromInsert.load())
        {
            return MRFROMLONG(0);
        }
    }
    return containerProc(hwnd, msg, mp1, mp2);
}

class SearchEngineTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        MapTreeWithoutStartPaths();
        Start();
        GetControl(resultsPage, cnr_, kResultsContainer, kContainerType);
        ASSERT_NE(cnr_.hwnd, 0u);
        resultColumns[0] = CnrFirstColumn(cnr_);
        for (int index = 1; index < kResultColumnCount; ++index)
        {
            resultColumns[index] = CnrNextColumn(cnr_, resultColumns[index - 1]);
        }
        ASSERT_NE(resultColumns[kResultColumnCount - 1], nullptr);
        cancelRequested = 0;
        filesFound = 0;
    }

    void TearDown() override
    {
        if (containerProc != nullptr)
        {
            WinSubclassWindow(cnr_.hwnd, containerProc);
            containerProc = nullptr;
        }
        refuseFromInsert = 0;
        cancelAtInsert = 0;
        Empty();
        ProgramFixture::TearDown();
    }

    void Watch()
    {
        insertsSeen = 0;
        containerProc = WinSubclassWindow(cnr_.hwnd, WatchInserts);
        ASSERT_NE(containerProc, nullptr);
    }

    // No criterion, every name, no subdirectories.
    static void Plain()
    {
        SearchCriteria& criteria = searchCriteria;
        criteria.dateEnabled = 0;
        criteria.timeEnabled = 0;
        criteria.attrEnabled = 0;
        criteria.sizeEnabled = 0;
        criteria.includeSubdirs = 0;
    }

    // On a window thread of its own, as the search thread calls it.
    static SHORT Search(const String& directory, const String& pattern)
    {
        SHORT outcome = 0;
        std::thread search(
            [&]()
            {
                const HAB hab = WinInitialize(0);
                const HMQ queue = WinCreateMsgQueue(hab, 32);
                outcome = SearchDirectory(directory, pattern);
                WinDestroyMsgQueue(queue);
                WinTerminate(hab);
            });
        search.join();
        return outcome;
    }

    void Empty()
    {
        CnrRemoveRecords(cnr_, nullptr, 0, TRUE);
        CnrFreeRecords(cnr_, nullptr, 0);
        filesFound = 0;
        recordsAllocated = 0;
    }

    std::string Cell(PRECORDCORE record, int column)
    {
        const String text = CnrGetFieldString(cnr_, record, resultColumns[column]);
        return text.Text() != nullptr ? text.Text() : "";
    }

    Names Found()
    {
        Names names;
        for (PRECORDCORE record = CnrFirstRecord(cnr_); record != nullptr;
             record = CnrNextRecord(cnr_, record))
        {
            names.push_back(Cell(record, 0));
        }
        return names;
    }

    static Names Sorted(Names names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    // A file of size bytes written at the moment.
    std::string File(const std::string& relative, std::size_t size, std::time_t written)
    {
        const std::string path = Make(relative);
        std::ofstream(path, std::ios::trunc) << std::string(size, 'x');
        const timespec times[2] = {{written, 0}, {written, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << relative;
        return path;
    }

    std::string File(const std::string& relative)
    {
        return File(relative, 1, filetest::LocalTime(2020, 6, 1, 12, 0, 0));
    }

    static String Dos(const std::string& relative)
    {
        std::string path = "T:\\" + relative;
        std::replace(path.begin(), path.end(), '/', '\\');
        return String(path.c_str());
    }

    WindowDesc cnr_;
};

TEST_F(SearchEngineTest, EachCriterionLetsThroughTheFilesItDescribes)
{
    const std::tm today = Today();
    const int year = today.tm_year + 1900;
    const int month = today.tm_mon + 1;
    const std::time_t noon = filetest::LocalTime(year, month, today.tm_mday, 12, 0, 0);
    File("date/early", 1, filetest::LocalTime(year, month, today.tm_mday, 0, 0, 10));
    File("date/late", 1, filetest::LocalTime(year, month, today.tm_mday, 23, 59, 50));
    File("date/yesterday", 1, noon - 24 * 3600);
    File("time/at00", 1, filetest::LocalTime(2021, 3, 4, 10, 15, 0));
    File("time/at58", 1, filetest::LocalTime(2021, 3, 4, 10, 15, 58));
    File("time/after", 1, filetest::LocalTime(2021, 3, 4, 10, 16, 0));
    File("time/before", 1, filetest::LocalTime(2021, 3, 4, 10, 14, 58));
    for (int size : {4095, 4096, 4097})
    {
        File("size/s" + std::to_string(size), std::size_t(size), noon);
    }
    File("years/epoch", 1, 0);
    File("years/y1979", 1, filetest::LocalTime(1979, 12, 31, 12, 0, 0));
    File("years/y1980", 1, filetest::LocalTime(1980, 6, 1, 12, 0, 0));
    File("years/y2107", 1, filetest::LocalTime(2107, 12, 31, 12, 0, 0));
    File("years/y2200", 1, filetest::LocalTime(2200, 3, 1, 12, 0, 0));
    const std::tm epoch = [&]()
    {
        const std::time_t zero = 0;
        std::tm fields{};
        localtime_r(&zero, &fields);
        return fields;
    }();
    // Sparse: the sizes cost no disk.
    for (const LONGLONG length :
         {LONGLONG(4096), LONGLONG(0x7FFFFFFF), LONGLONG(3) << 30, (LONGLONG(5) << 30) + 1})
    {
        const std::string path = File("big/b" + std::to_string(length), 0, noon);
        EXPECT_EQ(truncate(path.c_str(), length), 0) << length;
    }
    struct Attributes
    {
        const char* name;
        FileAttributes set;
    };
    for (const Attributes& file : {Attributes{"attr/ro", AttrReadOnly},
                                   Attributes{"attr/roarch", AttrReadOnly | AttrArchive},
                                   Attributes{"attr/.rohidden", AttrReadOnly | AttrHidden},
                                   Attributes{"attr/rosys", AttrReadOnly | AttrSystem},
                                   Attributes{"attr/plain", AttrArchive}})
    {
        File(file.name);
        ASSERT_EQ(FileSetAttributes(Dos(file.name), file.set), FileOk) << file.name;
    }
    File("ea/none");
    File("ea/some");
    ASSERT_EQ(FileWriteTextEA(Dos("ea/some"), "COMMENT", "hello"), FileOk);

    struct Case
    {
        const char* what;
        const char* directory;
        std::function<void(SearchCriteria&)> set;
        Names expected;
    };
    const auto date = [](char op, int y, int m, int d)
    {
        return [=](SearchCriteria& c)
        {
            c.dateEnabled = 1;
            c.dateOp = op;
            c.dateYear = SHORT(y);
            c.dateMonth = SHORT(m);
            c.dateDay = SHORT(d);
        };
    };
    const auto time = [](char op)
    {
        return [=](SearchCriteria& c)
        {
            c.timeEnabled = 1;
            c.timeOp = op;
            c.timeHour = 10;
            c.timeMinute = 15;
        };
    };
    const auto size = [](char op, LONG value = 4096)
    {
        return [=](SearchCriteria& c)
        {
            c.sizeEnabled = 1;
            c.sizeOp = op;
            c.sizeValue = value;
        };
    };
    const auto attributes = [](SHORT r, SHORT s, SHORT h, SHORT a, SHORT ea)
    {
        return [=](SearchCriteria& c)
        {
            c.attrEnabled = 1;
            c.attrReadOnly = r;
            c.attrSystem = s;
            c.attrHidden = h;
            c.attrArchive = a;
            c.attrEA = ea;
        };
    };
    const int day = today.tm_mday;
    const std::tm before = [&]()
    {
        const std::time_t yesterday = noon - 24 * 3600;
        std::tm fields{};
        localtime_r(&yesterday, &fields);
        return fields;
    }();
    const Case cases[] = {
        {"date = today, any hour", "date", date('=', year, month, day), {"early", "late"}},
        {"date < today", "date", date('<', year, month, day), {"yesterday"}},
        {"date > yesterday",
         "date",
         date('>', before.tm_year + 1900, before.tm_mon + 1, before.tm_mday),
         {"early", "late"}},
        {"time = 10:15, seconds aside", "time", time('='), {"at00", "at58"}},
        {"time < 10:15", "time", time('<'), {"before"}},
        {"time > 10:15", "time", time('>'), {"after"}},
        {"size < 4096: at most", "size", size('<'), {"s4095", "s4096"}},
        {"size > 4096: at least", "size", size('>'), {"s4096", "s4097"}},
        {"size = 4096", "size", size('='), {"s4096"}},
        {"read-only, not system", "attr", attributes(1, 0, 2, 2, 2), {".rohidden", "ro", "roarch"}},
        {"hidden only", "attr", attributes(2, 2, 1, 2, 2), {".rohidden"}},
        {"with EAs", "ea", attributes(2, 2, 2, 2, 1), {"some"}},
        {"without EAs", "ea", attributes(2, 2, 2, 2, 0), {"none"}},
        {"before 1980: 1979 and the epoch", "years", date('<', 1980, 1, 1), {"epoch", "y1979"}},
        {"the epoch's own day",
         "years",
         date('=', epoch.tm_year + 1900, epoch.tm_mon + 1, epoch.tm_mday),
         {"epoch"}},
        {"1980 is no earlier than 1979",
         "years",
         date('>', 1979, 12, 31),
         {"y1980", "y2107", "y2200"}},
        {"past 2107", "years", date('>', 2107, 12, 31), {"y2200"}},
        {"2200 itself", "years", date('=', 2200, 3, 1), {"y2200"}},
        {"= 2147483647: that size only", "big", size('=', 0x7FFFFFFF), {"b2147483647"}},
        {"> 2147483647: at least",
         "big",
         size('>', 0x7FFFFFFF),
         {"b2147483647", "b3221225472", "b5368709121"}},
        {"< 2147483647: at most", "big", size('<', 0x7FFFFFFF), {"b2147483647", "b4096"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Plain();
        c.set(searchCriteria);
        EXPECT_EQ(Search(Dos(std::string(c.directory) + "/"), "*"), 0);
        EXPECT_EQ(Sorted(Found()), c.expected);
        EXPECT_EQ(filesFound.load(), LONG(c.expected.size()));
        Empty();
    }
}

TEST_F(SearchEngineTest, HiddenFilesComeLastInTheirFolderAndHiddenFoldersStayShut)
{
    File("visible.txt");
    File(".hidden.txt");
    File(".secret/inside.txt");
    File("sub/deep.txt");
    File("sub/other.doc");
    Plain();
    searchCriteria.includeSubdirs = 1;
    EXPECT_EQ(Search("T:\\", "*.TXT"), 0);
    EXPECT_EQ(Found(), (Names{"visible.txt", ".hidden.txt", "deep.txt"}));
    EXPECT_EQ(recordsAllocated.load(), 3);

    Empty();
    searchCriteria.includeSubdirs = 0;
    EXPECT_EQ(Search("T:\\", "*.TXT"), 0);
    EXPECT_EQ(Found(), (Names{"visible.txt", ".hidden.txt"}));
}

TEST_F(SearchEngineTest, ARowHoldsTheFileInSevenCells)
{
    File("data/Report.Txt", 1234, filetest::LocalTime(2021, 3, 4, 10, 15, 58));
    // The EA first: only root may write one to a read-only file.
    ASSERT_EQ(FileWriteTextEA(Dos("data/Report.Txt"), "COMMENT", "hello"), FileOk);
    ASSERT_EQ(FileSetAttributes(Dos("data/Report.Txt"), AttrReadOnly | AttrArchive), FileOk);
    FILESTATUS4 status{};
    ASSERT_EQ(DosQueryPathInfo("T:\\DATA\\REPORT.TXT", FIL_QUERYEASIZE, &status, sizeof status),
              NO_ERROR);
    File("data/bare.txt");
    ASSERT_EQ(FileSetAttributes(Dos("data/bare.txt"), 0), FileOk);
    Plain();
    EXPECT_EQ(Search("T:\\DATA\\", "REPORT.TXT"), 0);
    const PRECORDCORE row = CnrFirstRecord(cnr_);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(CnrNextRecord(cnr_, row), nullptr);
    EXPECT_EQ(Cell(row, 0), "Report.Txt");
    CDATE date{};
    ASSERT_EQ(CnrGetFieldDate(cnr_, row, resultColumns[1], date), 1);
    EXPECT_EQ(date.day, 4);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.year, 2021);
    CTIME time{};
    ASSERT_EQ(CnrGetFieldTime(cnr_, row, resultColumns[2], time), 1);
    EXPECT_EQ(time.hours, 10);
    EXPECT_EQ(time.minutes, 15);
    EXPECT_EQ(time.seconds, 58);
    EXPECT_EQ(Cell(row, 3), "R__A");
    EXPECT_GT(status.cbList / 2, 2u);
    EXPECT_EQ(Cell(row, 4), std::to_string(status.cbList / 2));
    EXPECT_EQ(CnrGetFieldULongLong(cnr_, row, resultColumns[5]), 1234u);
    EXPECT_EQ(Cell(row, 6), "T:\\DATA\\Report.Txt");
    EXPECT_EQ(CnrGetRecordAttributes(cnr_, row) & CRA_SELECTED, 0u);
    for (int page = 0; page < kNotebookPageCount; ++page)
    {
        char text[300] = "";
        BOOKTEXT book{text, sizeof text};
        WinSendMsg(notebook_, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(notebookPageIds[page]),
                   MPFROMP(&book));
        EXPECT_STREQ(text, "Files found : 1 - Current Path : T:\\DATA\\") << page;
    }

    Empty();
    EXPECT_EQ(Search("T:\\DATA\\", "BARE.TXT"), 0);
    ASSERT_NE(CnrFirstRecord(cnr_), nullptr);
    EXPECT_EQ(Cell(CnrFirstRecord(cnr_), 4), "0");
    EXPECT_EQ(Cell(CnrFirstRecord(cnr_), 3), "____");
}

TEST_F(SearchEngineTest, StopInTheDepthEndsEveryLevelAtOnce)
{
    std::string path = "chain/";
    for (int level = 0; level < 8; ++level)
    {
        if (level >= 4)
        {
            File(path + "f" + std::to_string(level) + ".txt");
        }
        path += "d" + std::to_string(level) + "/";
    }
    Plain();
    searchCriteria.includeSubdirs = 1;
    cancelAtInsert = 1; // the first row, five folders down
    Watch();
    EXPECT_EQ(Search("T:\\CHAIN\\", "*.TXT"), 1);
    EXPECT_EQ(Found(), (Names{"f4.txt"}));
}

TEST_F(SearchEngineTest, ARefusedRowStopsTheSearchWithMessageThree)
{
    File("refused/a.txt");
    File("refused/sub/b.txt");
    Plain();
    searchCriteria.includeSubdirs = 1;
    refuseFromInsert = 1;
    Watch();
    EXPECT_EQ(Search("T:\\REFUSED\\", "*.TXT"), -1);
    EXPECT_EQ(insertsSeen.load(), 1);
    EXPECT_EQ(filesFound.load(), 1);
    std::lock_guard lock(mutex_);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("A file that was found could not be added", 0), 0u) << boxes_[0];
}

TEST_F(SearchEngineTest, EveryRowOfALargeFolderArrivesOnceInFolderOrder)
{
    Names inFolder;
    for (int index = 0; index < 300; ++index)
    {
        inFolder.push_back("f" + std::to_string(index) + ".txt");
        File("big/" + inFolder.back());
    }
    File("big/sub/a.txt");
    File("big/sub/b.txt");
    Plain();
    searchCriteria.includeSubdirs = 1;
    EXPECT_EQ(Search("T:\\BIG\\", "*.TXT"), 0);
    const Names found = Found();
    ASSERT_EQ(found.size(), 302u);
    EXPECT_EQ(Sorted(Names(found.begin(), found.end() - 2)), Sorted(inFolder));
    EXPECT_EQ(Sorted(Names(found.end() - 2, found.end())), (Names{"a.txt", "b.txt"}));
    EXPECT_EQ(recordsAllocated.load(), 302);
    EXPECT_EQ(Cell(CnrLastRecord(cnr_), 6), "T:\\BIG\\sub\\" + found.back());
}

TEST_F(SearchEngineTest, ARowRefusedAfterTheFirstStopsTheSearchWithOneMessage)
{
    for (int index = 0; index < 20; ++index)
    {
        File("later/f" + std::to_string(index) + ".txt");
    }
    Plain();
    refuseFromInsert = 2;
    Watch();
    EXPECT_EQ(Search("T:\\LATER\\", "*.TXT"), -1);
    EXPECT_EQ(Found().size(), 1u);
    std::lock_guard lock(mutex_);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("A file that was found could not be added", 0), 0u) << boxes_[0];
}

} // namespace
