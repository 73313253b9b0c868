#include "finder/ResultsPage.h"

#include "finder/ResultsActions.h"
#include "foundation/String.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "platform/controls.h"
#include "shell/Status.h"

WindowDesc resultsPage;

namespace
{

constexpr PCSZ kProfileApp = "Tandrel";
constexpr PCSZ kPositionKey = "WNDResults";
constexpr ULONG kTextSearchResults = 1034;

struct ButtonText
{
    USHORT id;
    ULONG text;
};

constexpr ButtonText kButtonTexts[] = {
    {kResultsEditButton, 1014}, {kResultsRunButton, 1041},  {kResultsAllButton, 1018},
    {kResultsNoneButton, 1019}, {kResultsHelpButton, 1032},
};

constexpr ULONG kColumnTitles[] = {1035, 1036, 1037, 1038, 1087, 1039, 1040};
constexpr ULONG kSizeColumnTitle = 1039;

void InitPage(HWND page)
{
    for (const ButtonText& button : kButtonTexts)
    {
        WinSetWindowText(WinWindowFromID(page, button.id), ResourceText(button.text).Text());
    }
    WindowDesc cnr;
    GetControl(resultsPage, cnr, kResultsContainer, kContainerType);
    if (cnr.hwnd == NULLHANDLE)
    {
        return;
    }
    SetTextProperty(cnr, PROP_CNRTITLE, ResourceText(kTextSearchResults));
    PFIELDINFO column = CnrFirstColumn(cnr);
    for (ULONG title : kColumnTitles)
    {
        ColumnDesc desc;
        if (column == nullptr || CnrGetColumnDesc(cnr, column, desc) == 0)
        {
            break;
        }
        desc.title = ResourceText(title);
        if (title == kSizeColumnTitle)
        {
            desc.dataType = CFA_ULONGLONG; // files of 4 GiB and more
        }
        CnrSetColumnDesc(cnr, column, desc);
        column = desc.next;
    }
}

MRESULT Control(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (EnterNotification(mp1) == 0)
    {
        return DefaultFrameworkProc(WinDefDlgProc, hwnd, WM_CONTROL, mp1, mp2);
    }
    if (SHORT1FROMMP(mp1) == kResultsContainer)
    {
        switch (SHORT2FROMMP(mp1))
        {
        case CN_ENTER:
            RunSelected();
            break;
        case CN_INITDRAG:
            StartDrag(static_cast<PCNRDRAGINIT>(PVOIDFROMMP(mp2)));
            break;
        case CN_REALLOCPSZ:
        {
            WindowDesc cnr;
            GetControl(resultsPage, cnr, kResultsContainer, kContainerType);
            const int answer =
                CnrReallocEditText(cnr, static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp2)));
            LeaveNotification();
            return MRFROMLONG(answer);
        }
        case CN_BEGINEDIT:
            BeginRename();
            break;
        case CN_ENDEDIT:
            EndRename(static_cast<PCNREDITDATA>(PVOIDFROMMP(mp2)));
            break;
        default:
            break;
        }
    }
    LeaveNotification();
    return MRFROMLONG(0);
}

void Command(USHORT id)
{
    switch (id)
    {
    case kResultsEditButton:
        EditSelected();
        break;
    case kResultsRunButton:
        RunSelected();
        break;
    case kResultsAllButton:
        SelectAllRows();
        break;
    case kResultsNoneButton:
        SelectNoRows();
        break;
    default:
        break;
    }
}

} // namespace

void FitResults()
{
    WindowDesc cnr;
    GetControl(resultsPage, cnr, kResultsContainer, kContainerType);
    WindowDesc edit;
    GetControl(resultsPage, edit, kResultsEditButton, nullptr);
    if (cnr.hwnd == NULLHANDLE || edit.hwnd == NULLHANDLE)
    {
        return;
    }
    SetProperty(cnr, PROP_WIDTH, GetProperty(resultsPage, PROP_WIDTH));
    SetProperty(cnr, PROP_HEIGHT,
                GetProperty(resultsPage, PROP_HEIGHT) - GetProperty(edit, PROP_HEIGHT) - 10);
}

MRESULT ResultsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (ResultsPreHandler(hwnd, msg, mp1, mp2))
    {
        return MRFROMLONG(0);
    }
    MRESULT early = nullptr;
    if (HandleUntilLoaded(resultsPage, WinDefDlgProc, hwnd, msg, mp1, mp2, early))
    {
        return early;
    }
    switch (msg)
    {
    case WM_GUIWINDOWLOADED:
        WinRestoreWindowPos(kProfileApp, kPositionKey, hwnd);
        InitPage(hwnd);
        FitResults();
        return MRFROMLONG(0);
    case WM_DESTROY:
        WinStoreWindowPos(kProfileApp, kPositionKey, hwnd);
        break;
    case WM_ACTIVATE:
        if (SHORT1FROMMP(mp1) == 1)
        {
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, kResultsEditButton));
        }
        break;
    case WM_COMMAND:
        Command(SHORT1FROMMP(mp1));
        return MRFROMLONG(0);
    case WM_CONTROL:
        return Control(hwnd, mp1, mp2);
    case WM_WINDOWPOSCHANGED:
        if (mp1 != nullptr && (static_cast<PSWP>(PVOIDFROMMP(mp1))->fl & SWP_SIZE) != 0)
        {
            BroadcastToDescendants(hwnd, WM_GUIPARENTRESIZED, MPVOID, MPVOID);
            FitResults();
        }
        break;
    case WM_GUISELECTHELP:
        SetHelpLibrary(nullptr, 0);
        return MRFROMLONG(1);
    default:
        break;
    }
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}
