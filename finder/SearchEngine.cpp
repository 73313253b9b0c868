#include "finder/SearchEngine.h"

#include "finder/MainWindow.h"
#include "finder/ResultsPage.h"
#include "finder/SearchCriteria.h"
#include "foundation/DirScan.h"
#include "foundation/FileInfo.h"
#include "foundation/Time.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "framework/GuiNotebook.h"
#include "platform/dos.h"
#include "shell/Status.h"

#include <chrono>

std::atomic<LONG> filesFound{0};
std::atomic<LONG> recordsAllocated{0};
std::atomic<SHORT> cancelRequested{0};
PFIELDINFO resultColumns[kResultColumnCount] = {};

namespace
{

constexpr ULONG kTextFilesFound = 1001;
constexpr ULONG kTextCurrentPath = 1092;
constexpr ULONG kMsgInsertFailed = 3;
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

enum Column
{
    NameColumn,
    DateColumn,
    TimeColumn,
    AttributesColumn,
    EaSizeColumn,
    SizeColumn,
    FullPathColumn,
};

bool Cancelled()
{
    return cancelRequested.load() != 0;
}

// What the engine learns about one candidate before testing it.
struct FileFacts
{
    SHORT year = 0;
    SHORT month = 0;
    SHORT day = 0;
    SHORT hour = 0;
    SHORT minute = 0;
    SHORT second = 0;
    LONGLONG size = 0;
    SHORT readOnly = 0;
    SHORT system = 0;
    SHORT hidden = 0;
    SHORT archived = 0;
    LONG eaSize = -1; // -1: could not be read
    SHORT hasEAs = 0;
};

// The values the criteria compare against, composed once per call.
struct Wanted
{
    TimeValue date;
    TimeValue time;
};

// The facts the file calls give, taken from the one status that also holds
// the EA size (the same fields, read the same way).
void TakeStandardFacts(const FILESTATUS4L& status, FileFacts& facts, FileAttributes& attributes)
{
    WriteDateOfStatus(status.dtLastWrite, facts.year, facts.month, facts.day);
    WriteTimeOfStatus(status.dtLastWrite, facts.hour, facts.minute, facts.second);
    facts.size = status.cbFile;
    attributes = FrameworkAttributes(status.attrFile);
}

bool ReadFacts(const String& path, FileFacts& facts)
{
    FileAttributes attributes = 0;
    FILESTATUS4L status{};
    const bool withEaSize =
        DosQueryPathInfo(path.Text(), FIL_QUERYEASIZEL, &status, sizeof status) == NO_ERROR;
    if (withEaSize)
    {
        TakeStandardFacts(status, facts, attributes);
    }
    else if (FileWriteDate(path, facts.year, facts.month, facts.day) != FileOk ||
             FileWriteTime(path, facts.hour, facts.minute, facts.second) != FileOk ||
             FileSize(path, facts.size) != FileOk || FileGetAttributes(path, attributes) != FileOk)
    {
        return false;
    }
    facts.readOnly = (attributes & AttrReadOnly) != 0 ? 1 : 0;
    facts.system = (attributes & AttrSystem) != 0 ? 1 : 0;
    facts.hidden = (attributes & AttrHidden) != 0 ? 1 : 0;
    facts.archived = (attributes & AttrArchive) != 0 ? 1 : 0;

    if (withEaSize)
    {
        facts.eaSize = LONG(status.cbList / 2);
        facts.hasEAs = 1;
        if (facts.eaSize == 2) // the empty list
        {
            facts.eaSize = 0;
            facts.hasEAs = 0;
        }
    }
    else
    {
        facts.eaSize = -1;
        facts.hasEAs = searchCriteria.attrEA;
    }
    return true;
}

// False when the comparison fails; an unknown operator fails nothing.
bool Compares(char op, double value, double wanted)
{
    switch (op)
    {
    case '=':
        return value == wanted;
    case '<':
        return value < wanted;
    case '>':
        return value > wanted;
    default:
        return true;
    }
}

bool StateMatches(SHORT state, SHORT flag)
{
    return state == 2 || state == flag;
}

bool Matches(const FileFacts& facts, const Wanted& wanted)
{
    const SearchCriteria& criteria = searchCriteria;
    bool match = true;
    if (criteria.dateEnabled != 0)
    {
        const TimeValue date = TimeCompose(facts.year, facts.month, facts.day, 0, 0, 0, 0);
        match = Compares(criteria.dateOp, date, wanted.date) && match;
    }
    if (criteria.timeEnabled != 0)
    {
        const TimeValue time = TimeCompose(0, 0, 0, facts.hour, facts.minute, 0, 0);
        match = Compares(criteria.timeOp, time, wanted.time) && match;
    }
    if (criteria.attrEnabled != 0)
    {
        match = StateMatches(criteria.attrReadOnly, facts.readOnly) &&
                StateMatches(criteria.attrSystem, facts.system) &&
                StateMatches(criteria.attrHidden, facts.hidden) &&
                StateMatches(criteria.attrArchive, facts.archived) &&
                StateMatches(criteria.attrEA, facts.hasEAs) && match;
    }
    if (criteria.sizeEnabled != 0)
    {
        const LONGLONG size = facts.size;
        const LONGLONG value = criteria.sizeValue;
        switch (criteria.sizeOp)
        {
        case '=':
            match = size == value && match;
            break;
        case '<': // at most
            match = size <= value && match;
            break;
        case '>': // at least
            match = size >= value && match;
            break;
        default:
            break;
        }
    }
    return match;
}

String AttributeText(const FileFacts& facts)
{
    const char text[] = {facts.readOnly != 0 ? 'R' : '_', facts.system != 0 ? 'S' : '_',
                         facts.hidden != 0 ? 'H' : '_', facts.archived != 0 ? 'A' : '_', 0};
    return String(text);
}

// The rows go to the main thread in batches: each allocation and each
// insertion is a call to it, and a search may find hundreds of thousands of
// files. Records are allocated kBatchRows at a time and go in together when
// all of them are filled, when the first of them has waited kBatchInterval
// (looked at with each row and at the end of each folder's scan), and when
// the search stops or ends; a search's first row goes in at once. The
// records a search leaves unused are freed when it ends.
constexpr ULONG kBatchRows = 128;
constexpr auto kBatchInterval = std::chrono::milliseconds(40);

class ResultBatch
{
public:
    // At the start of a search.
    void Begin(const WindowDesc& cnr) { cnr_ = cnr; }
    const WindowDesc& Container() const { return cnr_; }

    // A record to fill, or null when none could be allocated.
    PRECORDCORE Take()
    {
        if (left_ == 0)
        {
            stock_ = CnrAllocRecords(cnr_, kBatchRows);
            left_ = stock_ != nullptr ? kBatchRows : 0;
        }
        if (left_ == 0)
        {
            return nullptr;
        }
        PRECORDCORE record = stock_;
        stock_ = --left_ != 0 ? record->preccNextRecord : nullptr;
        if (rows_++ == 0)
        {
            first_ = record;
            waitingSince_ = std::chrono::steady_clock::now();
        }
        last_ = record;
        return record;
    }

    bool Due() const { return rows_ != 0 && (left_ == 0 || !insertedAny_ || Waited()); }

    bool Waited() const
    {
        return rows_ != 0 && std::chrono::steady_clock::now() - waitingSince_ >= kBatchInterval;
    }

    // False when the container refused the rows.
    bool Insert()
    {
        if (rows_ == 0)
        {
            return true;
        }
        last_->preccNextRecord = nullptr;
        const bool inserted = CnrInsertRecords(cnr_, first_, CnrPosition<RECORDCORE>(CMA_END),
                                               nullptr, CMA_TOP, rows_, FALSE) != 0;
        rows_ = 0;
        insertedAny_ = true;
        return inserted;
    }

    // At the end of a search.
    void Release()
    {
        if (left_ != 0)
        {
            CnrFreeRecords(cnr_, stock_, left_);
        }
        cnr_ = WindowDesc();
        stock_ = nullptr;
        left_ = 0;
        rows_ = 0;
        insertedAny_ = false;
    }

private:
    WindowDesc cnr_;
    PRECORDCORE stock_ = nullptr; // the next record not yet taken
    ULONG left_ = 0;
    PRECORDCORE first_ = nullptr; // the rows taken and not yet inserted
    PRECORDCORE last_ = nullptr;
    ULONG rows_ = 0;
    std::chrono::steady_clock::time_point waitingSince_;
    bool insertedAny_ = false;
};

thread_local ResultBatch resultBatch;
thread_local int searchDepth = 0;

WindowDesc ResultsContainer()
{
    WindowDesc cnr;
    GetControl(resultsPage, cnr, kResultsContainer, kContainerType);
    return cnr;
}

// Fills a row for the file; it goes into the results container, not yet
// drawn, with its batch.
bool AddResult(const String& directory, const String& name, const FileFacts& facts)
{
    const WindowDesc& cnr = resultBatch.Container();
    const PRECORDCORE record = resultBatch.Take();
    if (record == nullptr)
    {
        return false;
    }
    recordsAllocated += 1;
    CnrSetRecordAttributes(cnr, record, 0);

    CnrSetFieldString(cnr, record, resultColumns[NameColumn], name);
    CnrSetFieldDate(cnr, record, resultColumns[DateColumn], UCHAR(facts.day), UCHAR(facts.month),
                    USHORT(facts.year));
    CnrSetFieldTime(cnr, record, resultColumns[TimeColumn], UCHAR(facts.hour), UCHAR(facts.minute),
                    UCHAR(facts.second));
    CnrSetFieldString(cnr, record, resultColumns[AttributesColumn], AttributeText(facts));
    CnrSetFieldString(cnr, record, resultColumns[EaSizeColumn],
                      facts.eaSize < 0 ? String("N/A") : String::FromInt(facts.eaSize));
    CnrSetFieldULongLong(cnr, record, resultColumns[SizeColumn], ULONGLONG(facts.size));
    CnrSetFieldString(cnr, record, resultColumns[FullPathColumn], directory + name);
    SetRowNativePath(cnr, record, FileNativePath(directory + name));

    return !resultBatch.Due() || resultBatch.Insert();
}

// Not after Stop: the windows may be going, and the stop explains the end.
void ReportInsertFailure()
{
    if (Cancelled())
    {
        return;
    }
    SetHelpLibrary(nullptr, 0);
    SetMessageFile(nullptr);
    MessageRef reference;
    MakeMessageRef(reference, kMsgInsertFailed, MB_MOVEABLE | MB_ERROR);
    ShowMessage(mainWindow, reference);
}

// 1 when the file matched, 0 when not, -1 when the search must stop.
int TestCandidate(const String& directory, const String& name, const Wanted& wanted)
{
    const String path = directory + name;
    FileFacts facts;
    if (!ReadFacts(path, facts))
    {
        return -1;
    }
    if (!Matches(facts, wanted))
    {
        return 0;
    }
    filesFound += 1;
    ShowSearchProgress(directory);
    if (!AddResult(directory, name, facts))
    {
        ReportInsertFailure();
        return -1;
    }
    return 1;
}

// The files of one scan: 0 when all were tested, 1 when cancelled, -1 on an
// error. The scan is closed on every way out.
SHORT TestScannedFiles(const String& directory, const String& pattern, FileAttributes mask,
                       const Wanted& wanted)
{
    DirScan* scan = nullptr;
    for (String name = DirScanOpen(directory + pattern, mask, scan); name.Length() > 0;
         name = DirScanNext(scan))
    {
        if (TestCandidate(directory, name, wanted) < 0)
        {
            DirScanClose(scan);
            return -1;
        }
        if (Cancelled())
        {
            DirScanClose(scan);
            return 1;
        }
    }
    DirScanClose(scan);
    return 0;
}

// The same; the rows waiting go in when the search stops here, or when they
// have waited long enough.
SHORT ScanFiles(const String& directory, const String& pattern, FileAttributes mask,
                const Wanted& wanted)
{
    const SHORT outcome = TestScannedFiles(directory, pattern, mask, wanted);
    if ((outcome != 0 || resultBatch.Waited()) && !resultBatch.Insert())
    {
        ReportInsertFailure();
        return -1;
    }
    return outcome;
}

SHORT ScanSubdirectories(const String& directory, const String& pattern)
{
    DirScan* scan = nullptr;
    for (String name = DirScanOpen(directory + "*", AttrDirectory, scan); name.Length() > 0;
         name = DirScanNext(scan))
    {
        if (name == String(".") || name == String(".."))
        {
            continue;
        }
        if (Cancelled())
        {
            DirScanClose(scan);
            return 1;
        }
        ShowSearchProgress(directory);
        const SHORT outcome = SearchDirectory(directory + name + "\\", pattern);
        if (outcome != 0)
        {
            DirScanClose(scan);
            return outcome;
        }
        if (Cancelled())
        {
            DirScanClose(scan);
            return 1;
        }
    }
    DirScanClose(scan);
    return 0;
}

// The three phases of one directory; the subdirectories recurse.
SHORT SearchPhases(const String& directory, const String& pattern)
{
    const SearchCriteria& criteria = searchCriteria;
    const Wanted wanted{
        TimeCompose(criteria.dateYear, criteria.dateMonth, criteria.dateDay, 0, 0, 0, 0),
        TimeCompose(0, 0, 0, criteria.timeHour, criteria.timeMinute, 0, 0)};

    SHORT outcome = ScanFiles(directory, pattern, 0, wanted);
    if (outcome == 0)
    {
        outcome = ScanFiles(directory, pattern, AttrSystem | AttrHidden, wanted);
    }
    if (outcome == 0 && criteria.includeSubdirs != 0)
    {
        outcome = ScanSubdirectories(directory, pattern);
    }
    return outcome;
}

} // namespace

// The row keeps it as its icon text, which the details view never shows.
String RowNativePath(const WindowDesc& cnr, PRECORDCORE row)
{
    return CnrGetIconText(cnr, row);
}

void SetRowNativePath(const WindowDesc& cnr, PRECORDCORE row, const String& nativePath)
{
    CnrSetIconText(cnr, row, nativePath);
}

void ShowSearchProgress(const String& directory)
{
    // Each status line is a call to the main thread, and a search meets
    // thousands of files a second: the lines change at most once in
    // kProgressInterval (the first file always shows; the end's texts follow).
    thread_local std::chrono::steady_clock::time_point shownAt{};
    const auto now = std::chrono::steady_clock::now();
    if (shownAt != std::chrono::steady_clock::time_point{} && now - shownAt < kProgressInterval)
    {
        return;
    }
    shownAt = now;
    WindowDesc notebook;
    GetControl(mainWindow, notebook, kMainNotebookId, "Notebook");
    const String text = ResourceText(kTextFilesFound) + String::FromInt(filesFound.load()) + " - " +
                        ResourceText(kTextCurrentPath) + directory;
    for (int index : {kSearchPageIndex, kResultsPageIndex, kPreferencesPageIndex})
    {
        SetNotebookStatusText(notebook, notebookPageIds[index], text);
    }
}

SHORT SearchDirectory(const String& directory, const String& pattern)
{
    if (searchDepth++ == 0)
    {
        resultBatch.Begin(ResultsContainer());
    }
    SHORT outcome = SearchPhases(directory, pattern);
    if (--searchDepth == 0)
    {
        if (!resultBatch.Insert())
        {
            ReportInsertFailure();
            outcome = -1;
        }
        resultBatch.Release();
    }
    return outcome;
}
