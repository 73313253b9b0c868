#include "finder/MainWindow.h"

#include "finder/PreferencesPage.h"
#include "finder/ResultsActions.h"
#include "finder/ResultsPage.h"
#include "finder/SearchCriteria.h"
#include "finder/SearchPage.h"
#include "finder/SearchThread.h"
#include "finder/Settings.h"
#include "foundation/String.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiNotebook.h"
#include "platform/controls.h"
#include "platform/gpi.h"
#include "shell/Status.h"

#include <algorithm>

WindowDesc mainWindow;
ULONG notebookPageIds[kNotebookPageCount] = {};

namespace
{

constexpr PCSZ kProfileApp = "Tandrel";
constexpr PCSZ kPositionKey = "DLGMain";
constexpr ULONG kTitleText = 1000;
constexpr ULONG kBannerText = 1022;
constexpr USHORT kWidthProperty = 6;
constexpr USHORT kHeightProperty = 7;
constexpr USHORT kTextProperty = 10;
constexpr USHORT kPageStyle = BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE;

struct PageEntry
{
    WindowDesc* desc;
    USHORT id;
    PFNWP proc;
    ULONG tabText;
};

const PageEntry kPages[kNotebookPageCount] = {
    {&searchPage, 3002, SearchPageProc, 1047},
    {&resultsPage, 3048, ResultsPageProc, 1048},
    {&preferencesPage, 3054, PreferencesPageProc, 1049},
};

bool Notebook(WindowDesc& notebook)
{
    GetControl(mainWindow, notebook, kMainNotebookId, "Notebook");
    return notebook.hwnd != 0;
}

void SizeNotebook()
{
    WindowDesc notebook;
    if (!Notebook(notebook))
    {
        return;
    }
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
    LONG height = 0;
    QueryClientRect(mainWindow, x, y, width, height);
    // The system's frame procedure does not know the framework's messages:
    // the client answers them for its frame.
    WindowDesc frame = mainWindow;
    frame.hwnd = mainWindow.client;
    SetProperty(notebook, kWidthProperty, GetProperty(frame, kWidthProperty));
    SetProperty(notebook, kHeightProperty, height);
}

void InsertPages(const WindowDesc& notebook)
{
    ULONG previous = 0;
    for (int index = 0; index < kNotebookPageCount; ++index)
    {
        const PageEntry& page = kPages[index];
        notebookPageIds[index] = 0;
        if (page.desc->hwnd == 0)
        {
            continue;
        }
        const USHORT order = previous == 0 ? BKA_FIRST : BKA_NEXT;
        const ULONG id = InsertNotebookPage(notebook, previous, *page.desc, kPageStyle, order);
        notebookPageIds[index] = id;
        if (id != 0)
        {
            previous = id;
        }
    }
    for (int index = 0; index < kNotebookPageCount; ++index)
    {
        if (notebookPageIds[index] != 0)
        {
            SetNotebookTabText(notebook, notebookPageIds[index],
                               ResourceText(kPages[index].tabText));
        }
    }
}

// The Search page loads before it stands in the notebook, where its status
// line is: its banner is written once it has its page.
void ShowBanner(const WindowDesc& notebook)
{
    const ULONG searchPageId = notebookPageIds[kSearchPageIndex];
    if (searchPageId != 0)
    {
        SetNotebookStatusText(notebook, searchPageId, ResourceText(kBannerText));
    }
}

// Dialog units follow the desktop's font, the notebook's tabs and buttons
// are in pixels: at the template's size the Search page may be cut. A frame
// opened without a stored position grows until the whole page shows.
void GrowToShowSearchPage(const WindowDesc& notebook)
{
    if (searchPage.hwnd == 0)
    {
        return;
    }
    const SIZEL page = SearchPageMinimumSize(searchPage.hwnd);
    RECTL needed{0, 0, page.cx, page.cy};
    WinSendMsg(notebook.hwnd, BKM_CALCPAGERECT, MPFROMP(&needed), MPFROMLONG(FALSE));
    RECTL book{};
    WinQueryWindowRect(notebook.hwnd, &book);
    const LONG moreWidth = std::max(LONG(0), (needed.xRight - needed.xLeft) - book.xRight);
    const LONG moreHeight = std::max(LONG(0), (needed.yTop - needed.yBottom) - book.yTop);
    if (moreWidth == 0 && moreHeight == 0)
    {
        return;
    }
    SWP frame{};
    WinQueryWindowPos(mainWindow.hwnd, &frame);
    WinSetWindowPos(mainWindow.hwnd, NULLHANDLE, frame.x, frame.y - moreHeight,
                    frame.cx + moreWidth, frame.cy + moreHeight, SWP_MOVE | SWP_SIZE);
}

void BuildNotebook()
{
    for (const PageEntry& page : kPages)
    {
        InitWindowDesc(*page.desc, page.id, kDialogType, page.proc, 0);
        LoadWindow(*page.desc, NullDesc);
    }
    WindowDesc notebook;
    const bool haveNotebook = Notebook(notebook);
    if (haveNotebook)
    {
        InsertPages(notebook);
        ShowBanner(notebook);
    }
    if (!WinRestoreWindowPos(kProfileApp, kPositionKey, mainWindow.hwnd) && haveNotebook)
    {
        SizeNotebook();
        GrowToShowSearchPage(notebook);
    }
    SetSearchDefaults();
    ReadSettings();
    SetTextProperty(mainWindow, kTextProperty, ResourceText(kTitleText));
}

MRESULT Paint(HWND hwnd)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (WinIsWindowShowing(hwnd))
    {
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL rect{};
        WinQueryWindowRect(hwnd, &rect);
        ULONG found = 0;
        LONG colour = 0;
        if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found,
                              sizeof colour, &colour, QPF_ID2COLORINDEX) == 0)
        {
            colour = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
        }
        WinFillRect(hps, &rect, colour);
    }
    WinEndPaint(hps);
    return MRFROMLONG(0);
}

MRESULT PositionChanged(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const SWP* position = static_cast<const SWP*>(PVOIDFROMMP(mp1));
    if (position != nullptr && (position->fl & SWP_SIZE) != 0)
    {
        BroadcastToDescendants(hwnd, WM_GUIPARENTRESIZED, MPVOID, MPVOID);
        SizeNotebook();
    }
    return DefaultFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

} // namespace

MRESULT MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT early = nullptr;
    if (HandleUntilLoaded(mainWindow, WinDefWindowProc, hwnd, msg, mp1, mp2, early))
    {
        return early;
    }
    switch (msg)
    {
    case WM_DESTROY:
        StopSearchForClosing(searchPage.hwnd);
        WinStoreWindowPos(kProfileApp, kPositionKey, mainWindow.hwnd);
        FreeDragBuffers();
        return DefaultFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        return MRFROMLONG(0);
    case WM_PAINT:
        return Paint(hwnd);
    case WM_CLOSE:
        DismissWindow(mainWindow, 0);
        return MRFROMLONG(0);
    case WM_PRESPARAMCHANGED:
        WinInvalidateRect(hwnd, nullptr, TRUE);
        return MRFROMLONG(0);
    case WM_WINDOWPOSCHANGED:
        return PositionChanged(hwnd, msg, mp1, mp2);
    case WM_CHAR:
        if (HandleDialogKeys(hwnd, msg, mp1, mp2) != 0)
        {
            return MRFROMLONG(TRUE);
        }
        return DefaultFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
    case WM_GUIGETPROPERTY:
    case WM_GUISETPROPERTY:
        return DefaultFrameworkProc(WinDefWindowProc, mainWindow.hwnd, msg, mp1, mp2);
    case WM_GUIWINDOWLOADED:
        BuildNotebook();
        SizeNotebook();
        return MRFROMLONG(0);
    case WM_GUISELECTHELP:
        SetHelpLibrary(nullptr, 0);
        return MRFROMLONG(1);
    default:
        return DefaultFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
    }
}

bool RegisterMainWindowClass(HAB hab)
{
    return WinRegisterClass(hab, "FRMMain", MainClientProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0) !=
           FALSE;
}
