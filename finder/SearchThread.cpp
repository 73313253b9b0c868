#include "finder/SearchThread.h"

#include "finder/MainWindow.h"
#include "finder/ResultsPage.h"
#include "finder/SearchCriteria.h"
#include "finder/SearchEngine.h"
#include "finder/SearchPage.h"
#include "finder/Settings.h"
#include "foundation/DirScan.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "framework/GuiNotebook.h"
#include "framework/PicButton.h"
#include "platform/controls.h"
#include "platform/dos.h"
#include "shell/Status.h"

#include <chrono>
#include <mutex>

ThreadRef searchThread;
String patternSeparator("|");

namespace
{

constexpr USHORT kPathList = 3028;
constexpr USHORT kGoButton = 3034;
constexpr USHORT kStopButton = 3035;
constexpr USHORT kAnimation = 3036;
constexpr ULONG kAnimationInterval = 100; // milliseconds

constexpr ULONG kTextSearching = 1016;
constexpr ULONG kTextNothingToDo = 1017;
constexpr ULONG kTextPleaseWait = 1046;
constexpr auto kLongestWaitForStop = std::chrono::seconds(2);
constexpr ULONG kTextPriorityFailed = 1080;
constexpr ULONG kTextFilesMatching = 1029;
constexpr ULONG kTextCancelled = 1002;
constexpr ULONG kTextNoneFound = 1003;
constexpr ULONG kTextError = 1005;

// searchThread is replaced on the main thread while the thread it names may
// already run; the thread takes its own reference under this lock.
std::mutex searchThreadLock;

WindowDesc Notebook()
{
    WindowDesc notebook;
    GetControl(mainWindow, notebook, kMainNotebookId, "Notebook");
    return notebook;
}

void SetPageStatus(int pageIndex, const String& text)
{
    SetNotebookStatusText(Notebook(), notebookPageIds[pageIndex], text);
}

WindowDesc ResultsContainer()
{
    WindowDesc cnr;
    GetControl(resultsPage, cnr, kResultsContainer, kContainerType);
    return cnr;
}

WindowDesc Animation()
{
    WindowDesc animation;
    GetControl(searchPage, animation, kAnimation, kPicButtonTypeName);
    return animation;
}

HWND PathList()
{
    return WinWindowFromID(searchPage.hwnd, kPathList);
}

SHORT PathCount()
{
    return SHORT(SHORT1FROMMR(WinSendMsg(PathList(), LM_QUERYITEMCOUNT, 0, 0)));
}

String PathItem(SHORT index)
{
    const HWND list = PathList();
    const LONG length =
        SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(index), 0));
    if (length <= 0)
    {
        return String("");
    }
    String text = String::FromBuffer(nullptr, length);
    // The limit counts the terminating zero, hence length + 1: the 9 characters of "+ C:\DATA"
    // need 10.
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, length + 1), MPFROMP(text.Text()));
    return String(text.Text());
}

void EmptyResults()
{
    const WindowDesc cnr = ResultsContainer();
    CnrRemoveRecords(cnr, nullptr, 0, TRUE);
    CnrFreeRecords(cnr, nullptr, 0);
    recordsAllocated = 0;
    filesFound = 0;
}

// Stop pressed and Go! again before the cancelled thread noticed: it must be
// gone before the results are emptied and the flag cleared, or two threads
// would fill the results at once. Its calls to our windows are served
// meanwhile; its end message stays queued. A thread held up longer (a file
// system that does not answer) is not waited for: false, and nothing starts.
bool AwaitPreviousSearch(HWND page)
{
    const HAB hab = WinQueryAnchorBlock(page);
    const auto deadline = std::chrono::steady_clock::now() + kLongestWaitForStop;
    while (IsRunning(searchThread.Get()))
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        QMSG message{};
        // Without this peek, a search thread inside WinSendMsg would wait for this thread while
        // this thread waits for it, until the deadline.
        WinPeekMsg(hab, &message, 0, 0, 0, PM_NOREMOVE);
        DosSleep(1);
    }
    return true;
}

void ReturnToIdle(HWND page)
{
    const WindowDesc animation = Animation();
    SetProperty(animation, PROP_PB_INTERVAL, 0);
    SetProperty(animation, PROP_VISIBLE, 0);
    SetProperty(animation, PROP_PB_CURRENTFRAME, 0);
    EnableInputs(page);
    WinEnableWindow(WinWindowFromID(page, kStopButton), FALSE);
    WinEnableWindow(WinWindowFromID(page, kGoButton), TRUE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(page, kGoButton));
}

void SetOwnPriority()
{
    TIB* tib = nullptr;
    PIB* pib = nullptr;
    APIRET rc = DosGetInfoBlocks(&tib, &pib);
    if (rc == NO_ERROR)
    {
        rc = DosSetPriority(PRTYS_THREAD, SearchPriorityClass, 0, tib->tib_ptib2->tib2_ultid);
    }
    if (rc != NO_ERROR)
    {
        // A failure is only reported; the search goes on at the priority it has.
        SetPageStatus(kSearchPageIndex, ResourceText(kTextPriorityFailed));
    }
}

void FetchResultColumns()
{
    const WindowDesc cnr = ResultsContainer();
    resultColumns[0] = CnrFirstColumn(cnr);
    for (int index = 1; index < kResultColumnCount; ++index)
    {
        resultColumns[index] = CnrNextColumn(cnr, resultColumns[index - 1]);
    }
}

// "C:\DATA\" for the item "+ C:\DATA".
String DirectoryOfItem(const String& startPath)
{
    String path = startPath;
    if (path.Right(1) != String("\\") && path.Right(1) != String("/"))
    {
        path = path + "\\";
    }
    return DriveOfPath(startPath) + DirectoryOfPath(path);
}

// A start path is kept as the disk spells it. When that folder has gone and
// the name now leads to another that differs only in case, there is nothing
// to search: the other folder is not the one the user listed.
bool NamesItsFolder(const String& startPath)
{
    return FullPath(startPath) == startPath;
}

void ShowCount()
{
    const WindowDesc cnr = ResultsContainer();
    SetTextProperty(cnr, PROP_CNRTITLE,
                    String::FromInt(filesFound.load()) + "  " + ResourceText(kTextFilesMatching));
    CnrInvalidateRecords(cnr, nullptr, 0, 0);
}

// Every start path for one pattern; the first outcome that is not 0.
SHORT SearchStartPaths(const String& pattern)
{
    for (SHORT index = 0; index < PathCount(); ++index)
    {
        const String item = PathItem(index);
        // The Search page writes the flag as the item's first character; a
        // "+" inside the path says nothing.
        searchCriteria.includeSubdirs = item.FirstChar() == '+' ? 1 : 0;
        searchCriteria.startPath = item.Mid(2, item.Length() - 2);
        const SHORT outcome =
            NamesItsFolder(searchCriteria.startPath)
                ? SearchDirectory(DirectoryOfItem(searchCriteria.startPath), pattern)
                : SHORT(0);
        SetPageStatus(kResultsPageIndex, String(""));
        SetPageStatus(kPreferencesPageIndex, String(""));
        ShowCount();
        if (outcome != 0)
        {
            return outcome;
        }
    }
    return 0;
}

LONG RunSearch()
{
    SetOwnPriority();
    // cancelRequested was cleared by Go!; clearing it again here would lose
    // a Stop pressed before this thread got going.
    filesFound = 0;
    FetchResultColumns();
    if (PathCount() <= 0)
    {
        return 0;
    }
    const String patterns = searchCriteria.patterns;
    const LONG separatorLength = patternSeparator.Length();
    LONG start = 0;
    for (;;)
    {
        // An empty separator makes the whole text one pattern; looking for it could leave start in
        // place and the loop without an end.
        const LONG at = separatorLength > 0 ? patterns.Find(patternSeparator, start) : -1;
        const LONG end = at < 0 ? patterns.Length() : at;
        const SHORT outcome = SearchStartPaths(patterns.Mid(start, end - start));
        if (outcome != 0)
        {
            return outcome;
        }
        if (at < 0)
        {
            return 0;
        }
        // For "*.cpp|*.h" the separator is at 5, so the first pattern is characters 0 to 4 and the
        // next starts at 6. Two separators in a row pass on an empty pattern.
        start = at + separatorLength;
    }
}

} // namespace

void StartSearch(HWND page)
{
    if (SHORT(SHORT1FROMMR(WinSendDlgItemMsg(page, kPathList, LM_QUERYITEMCOUNT, 0, 0))) <= 0)
    {
        SetPageStatus(kSearchPageIndex, ResourceText(kTextNothingToDo));
        return;
    }
    if (!AwaitPreviousSearch(page))
    {
        SetPageStatus(kSearchPageIndex, ResourceText(kTextPleaseWait));
        return;
    }
    // From here on the page changes; the early returns above leave the previous results and the
    // controls as they were.
    EmptyResults();
    SetPageStatus(kSearchPageIndex, ResourceText(kTextSearching));
    const WindowDesc animation = Animation();
    SetProperty(animation, PROP_PB_INTERVAL, LONG(kAnimationInterval));
    SetProperty(animation, PROP_VISIBLE, 1);
    CollectCriteria(page);
    DisableInputs(page);
    WinEnableWindow(WinWindowFromID(page, kGoButton), FALSE);
    WinEnableWindow(WinWindowFromID(page, kStopButton), TRUE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(page, kStopButton));
    // Cleared only now that the previous thread is gone, since clearing it sooner could let a
    // cancelled search carry on, and before the new thread can look at it.
    cancelRequested = 0;
    // Held until searchThread is assigned: the new thread may run before StartThread returns, and
    // then waits for this lock instead of picking up the previous search's reference.
    std::lock_guard hold(searchThreadLock);
    searchThread = StartThread(SearchThreadProc, 0, searchPage);
}

void StopSearch(HWND page)
{
    SetPageStatus(kSearchPageIndex, ResourceText(kTextPleaseWait));
    // The page goes idle at once, without waiting for the thread; the wait text stays until
    // SearchThreadEnded replaces it.
    ReturnToIdle(page);
    cancelRequested = 1;
}

void StopSearchForClosing(HWND page)
{
    cancelRequested = 1;
    AwaitPreviousSearch(page);
}

void SearchThreadProc()
{
    ThreadRef self;
    {
        std::lock_guard hold(searchThreadLock);
        self = searchThread;
    }
    const LONG outcome = RunSearch();
    EndThread(self, outcome);
}

void SearchThreadEnded(HWND page, MPARAM mp1, MPARAM mp2)
{
    const ThreadRef ended(static_cast<Thread*>(PVOIDFROMMP(mp1)));
    const LONG code = LONGFROMMP(mp2);
    // AwaitPreviousSearch leaves the end message queued, so it can arrive when the next search is
    // already running; it must not idle that search's buttons or overwrite its status.
    if (SameThread(ended, searchThread))
    {
        // Code 1 follows a Stop, which has already idled the page; doing it again would pull the
        // focus back to Go!.
        if (code != 1)
        {
            ReturnToIdle(page);
        }
        ULONG text = 0;
        // No hits outranks the exit code: a cancelled search without hits reports none found. With
        // hits and code 0 the line is cleared.
        if (filesFound.load() <= 0)
        {
            text = kTextNoneFound;
        }
        else if (code == 1)
        {
            text = kTextCancelled;
        }
        else if (code != 0)
        {
            text = kTextError;
        }
        SetPageStatus(kSearchPageIndex, text != 0 ? ResourceText(text) : String(""));
    }
    if (filesFound.load() > 0)
    {
        WinSendMsg(Notebook().hwnd, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kResultsPageIndex]),
                   0);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(resultsPage.hwnd, kResultsEditButton));
    }
}
