#include "finder/SearchPage.h"

#include "finder/AboutBox.h"
#include "finder/MainWindow.h"
#include "finder/PreferencesPage.h"
#include "finder/ResultsPage.h"
#include "finder/SearchCriteria.h"
#include "finder/SearchThread.h"
#include "finder/Settings.h"
#include "foundation/DirScan.h"
#include "foundation/FileInfo.h"
#include "foundation/Time.h"
#include "framework/FrameworkMessages.h"
#include "platform/controls.h"
#include "platform/drg.h"
#include "shell/Status.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

SHORT selectAllNext = 1;
WindowDesc searchPage;

namespace
{

constexpr USHORT kNameBox = 3003;
constexpr USHORT kDateBox = 3005;
constexpr USHORT kTimeBox = 3012;
constexpr USHORT kSizeBox = 3017;
constexpr USHORT kAttrBox = 3021;
constexpr USHORT kPathList = 3028;
constexpr USHORT kPathEntry = 3029;
constexpr USHORT kAddButton = 1;
constexpr USHORT kDeleteButton = 3031;
constexpr USHORT kAllButton = 3032;
constexpr USHORT kAllDrivesButton = 3033;
constexpr USHORT kGoButton = 3034;
constexpr USHORT kStopButton = 3035;
constexpr USHORT kAnimation = 3036;

constexpr ULONG kTextBanner = 1022;
constexpr ULONG kTextAlreadyListed = 1023;
constexpr ULONG kTextNoSuchPath = 1004;
constexpr ULONG kTextNone = 1019;
constexpr ULONG kTextAll = 1018;
constexpr ULONG kMsgSubdirsQuestion = 4;
constexpr ULONG kMsgPathIsAFile = 40;

constexpr PCSZ kProfileApp = "Tandrel";
constexpr PCSZ kPositionKey = "WNDSearch";

// The status line of the notebook page that holds the window, if it is one.
void ShowStatus(HWND page, const String& text)
{
    const HWND notebook = WinQueryWindow(page, QW_PARENT);
    ULONG pageId = ULONG(LONGFROMMR(
        WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMLONG(0), MPFROM2SHORT(BKA_FIRST, 0))));
    while (pageId != 0 && LONG(pageId) != BOOKERR_INVALID_PARAMETERS)
    {
        if (HWNDFROMMP(WinSendMsg(notebook, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(pageId), 0)) ==
            page)
        {
            WinSendMsg(notebook, BKM_SETSTATUSLINETEXT, MPFROMLONG(pageId), MPFROMP(text.Text()));
            return;
        }
        pageId = ULONG(LONGFROMMR(
            WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMLONG(pageId), MPFROM2SHORT(BKA_NEXT, 0))));
    }
}

String ItemText(HWND page, USHORT id)
{
    const HWND control = WinWindowFromID(page, id);
    const LONG length = WinQueryWindowTextLength(control);
    String text = String::FromBuffer("", 0);
    if (length <= 0)
    {
        return text;
    }
    char* buffer = new char[length + 1];
    WinQueryWindowText(control, length + 1, buffer);
    text = String::FromBuffer(buffer, length);
    delete[] buffer;
    return text;
}

void Enable(HWND page, USHORT id, bool on)
{
    WinEnableWindow(WinWindowFromID(page, id), on ? TRUE : FALSE);
}

SHORT CheckState(HWND page, USHORT id)
{
    return SHORT(SHORT1FROMMR(WinSendDlgItemMsg(page, id, BM_QUERYCHECK, 0, 0)));
}

void SetCheck(HWND page, USHORT id, SHORT state)
{
    WinSendDlgItemMsg(page, id, BM_SETCHECK, MPFROMSHORT(state), 0);
}

SHORT ListCount(HWND page)
{
    return SHORT(SHORT1FROMMR(WinSendDlgItemMsg(page, kPathList, LM_QUERYITEMCOUNT, 0, 0)));
}

String ListItem(HWND page, SHORT index)
{
    const LONG length = SHORT1FROMMR(
        WinSendDlgItemMsg(page, kPathList, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(index), 0));
    char* buffer = new char[length + 1];
    buffer[0] = 0;
    WinSendDlgItemMsg(page, kPathList, LM_QUERYITEMTEXT, MPFROM2SHORT(index, length + 1),
                      MPFROMP(buffer));
    String text = String::FromBuffer(buffer, length);
    delete[] buffer;
    return text;
}

void InsertSorted(HWND page, const String& item)
{
    WinSendDlgItemMsg(page, kPathList, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
                      MPFROMP(item.Text()));
}

// Items hold each folder in the spelling the file system has, so "foo" and
// "Foo" side by side are two folders.
bool Listed(HWND page, const String& item)
{
    const SHORT count = ListCount(page);
    for (SHORT index = 0; index < count; ++index)
    {
        if (ListItem(page, index) == item)
        {
            return true;
        }
    }
    return false;
}

bool IsFolder(const String& path)
{
    FileAttributes attributes = 0;
    return FileGetAttributes(path, attributes) == 0 && (attributes & AttrDirectory) != 0;
}

// The folder that an existing path stands for, as the file system spells it
// ("T:\twin\foo" for "t:/twin/foo", "C:\home\me" for "/home/me"): the path
// itself, or the folder that holds a file.
String StartFolder(const String& path)
{
    const String full = FullPath(path);
    if (full.Length() == 0 || IsFolder(full))
    {
        return full;
    }
    const String directory = DirectoryOfPath(full);
    return DriveOfPath(full) +
           (directory.Length() > 1 ? directory.Mid(0, directory.Length() - 1) : directory);
}

// The controls that depend on a criterion's check box.
struct Dependents
{
    USHORT box;
    USHORT ids[5];
};

constexpr Dependents kDependents[] = {
    {kNameBox, {3004, 0, 0, 0, 0}},
    {kDateBox, {3006, 3007, 3009, 3011, 0}},
    {kTimeBox, {3013, 3014, 3016, 0, 0}},
    {kSizeBox, {3018, 3019, 0, 0, 0}},
    {kAttrBox, {3022, 3023, 3024, 3025, 3026}},
};

void EnableDependents(HWND page, USHORT box, bool on)
{
    for (const Dependents& group : kDependents)
    {
        if (group.box != box)
        {
            continue;
        }
        for (USHORT id : group.ids)
        {
            if (id != 0)
            {
                Enable(page, id, on);
            }
        }
    }
}

void InitCheckBox(HWND page, USHORT box, SHORT state)
{
    Enable(page, box, true);
    SetCheck(page, box, state);
    EnableDependents(page, box, false);
}

// What the spin button's field holds when that is a valid value, otherwise
// the spin button's value.
LONG SpinValue(HWND page, USHORT id)
{
    LONG value = 0;
    WinSendDlgItemMsg(page, id, SPBM_QUERYVALUE, MPFROMP(&value),
                      MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return value;
}

// The same, and a valid text becomes the spin button's value (shown as the
// spin button shows it), so that a text typed later that is not valid leaves
// this value, not an older one.
LONG TakenSpinValue(HWND page, USHORT id)
{
    LONG value = 0;
    WinSendDlgItemMsg(page, id, SPBM_QUERYVALUE, MPFROMP(&value),
                      MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    return value;
}

void SetSpin(HWND page, USHORT id, LONG lower, LONG upper, LONG value)
{
    WinSendDlgItemMsg(page, id, SPBM_SETLIMITS, MPFROMLONG(upper), MPFROMLONG(lower));
    WinSendDlgItemMsg(page, id, SPBM_SETCURRENTVALUE, MPFROMLONG(value), 0);
}

void SetMaster(HWND page, USHORT servant, USHORT master)
{
    WinSendDlgItemMsg(page, servant, SPBM_SETMASTER,
                      MPFROMHWND(master != 0 ? WinWindowFromID(page, master) : NULLHANDLE), 0);
}

void AppendItem(HWND page, USHORT id, const String& text)
{
    WinSendDlgItemMsg(page, id, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text.Text()));
}

void SelectFirst(HWND page, USHORT id)
{
    WinSendDlgItemMsg(page, id, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
}

void InitOperatorList(HWND page, USHORT id)
{
    Enable(page, id, false);
    for (const char* op : {"=", "<", ">"})
    {
        AppendItem(page, id, op);
    }
    SelectFirst(page, id);
}

char FirstCharOf(HWND page, USHORT id)
{
    return char(ItemText(page, id).FirstChar());
}

struct PageText
{
    USHORT control;
    ULONG text;
};

constexpr PageText kPageTexts[] = {
    {kNameBox, 1006},         {kDateBox, 1007},   {kTimeBox, 1008},
    {kAttrBox, 1009},         {kSizeBox, 1010},   {kGoButton, 1012},
    {kStopButton, 1013},      {3037, 1032},       {3038, 1015},
    {kAllDrivesButton, 1031}, {kAddButton, 1020}, {kDeleteButton, 1021},
    {kAllButton, 1018},       {3027, 1050},       {3020, 1044},
};

void InitPage(HWND page)
{
    InitCheckBox(page, kNameBox, searchCriteria.nameEnabled);
    Enable(page, 3004, true);
    AppendItem(page, 3004, searchCriteria.patterns);
    SelectFirst(page, 3004);

    InitCheckBox(page, kDateBox, searchCriteria.dateEnabled);
    InitOperatorList(page, 3006);
    SetSpin(page, 3011, 0, 9999, searchCriteria.dateYear);
    WinSetWindowText(WinWindowFromID(page, 3008), DateSeparator().Text());
    WinSetWindowText(WinWindowFromID(page, 3010), DateSeparator().Text());
    SetMaster(page, 3007, 3011);
    SetMaster(page, 3009, 3011);
    const bool dayFirst = Settings.DateStyle == 0;
    SetSpin(page, 3007, 1, dayFirst ? 31 : 12,
            dayFirst ? searchCriteria.dateDay : searchCriteria.dateMonth);
    SetSpin(page, 3009, 1, dayFirst ? 12 : 31,
            dayFirst ? searchCriteria.dateMonth : searchCriteria.dateDay);

    InitCheckBox(page, kTimeBox, searchCriteria.timeEnabled);
    InitOperatorList(page, 3013);
    searchCriteria.timeMinute = TimeMinute(defaultsTime);
    SetSpin(page, 3016, 0, 59, searchCriteria.timeMinute);
    WinSetWindowText(WinWindowFromID(page, 3015), TimeSeparator().Text());
    SetMaster(page, 3014, 3016);
    searchCriteria.timeHour = TimeHour(defaultsTime);
    SetSpin(page, 3014, 0, 23, searchCriteria.timeHour);

    InitCheckBox(page, kAttrBox, searchCriteria.attrEnabled);
    SetCheck(page, 3022, searchCriteria.attrReadOnly);
    SetCheck(page, 3023, searchCriteria.attrSystem);
    SetCheck(page, 3024, searchCriteria.attrHidden);
    SetCheck(page, 3025, searchCriteria.attrArchive);
    SetCheck(page, 3026, searchCriteria.attrEA);
    InitCheckBox(page, kSizeBox, searchCriteria.sizeEnabled);
    InitOperatorList(page, 3018);
    SetMaster(page, 3019, 0);
    SetSpin(page, 3019, 0, 2147483647, searchCriteria.sizeValue);

    for (USHORT id : {kPathEntry, kAddButton, kDeleteButton, kAllButton})
    {
        Enable(page, id, true);
    }
    Enable(page, kStopButton, false);
    WinShowWindow(WinWindowFromID(page, kAnimation), FALSE);

    for (const PageText& entry : kPageTexts)
    {
        WinSetWindowText(WinWindowFromID(page, entry.control), ResourceText(entry.text).Text());
    }
    if (mainWindow.hwnd != NULLHANDLE)
    {
        WinSetWindowText(mainWindow.hwnd, ResourceText(1000).Text());
    }
    if (Settings.AllDrvsOnInit != 0)
    {
        AddAllDrives(page);
    }
}

void EntryChanged(HWND page)
{
    searchCriteria.startPath = ItemText(page, kPathEntry);
    const bool exists =
        searchCriteria.startPath.Length() > 0 && PathExists(searchCriteria.startPath);
    String status =
        exists ? FileSystemName(searchCriteria.startPath) : ResourceText(kTextNoSuchPath);
    if (exists && !IsFolder(searchCriteria.startPath))
    {
        SetMessageFile(nullptr);
        MessageRef isAFile;
        MakeMessageRef(isAFile, kMsgPathIsAFile, MB_OK);
        const String note = GetMessageText(isAFile);
        if (note.Length() > 0)
        {
            status = status + " - " + note;
        }
    }
    ShowStatus(page, status);
    Enable(page, kAddButton, exists);
}

void CriterionBoxClicked(HWND page, USHORT box)
{
    const SHORT state = CheckState(page, box);
    switch (box)
    {
    case kNameBox:
        searchCriteria.nameEnabled = state;
        break;
    case kDateBox:
        searchCriteria.dateEnabled = state;
        break;
    case kTimeBox:
        searchCriteria.timeEnabled = state;
        break;
    case kSizeBox:
        searchCriteria.sizeEnabled = state;
        break;
    default:
        searchCriteria.attrEnabled = state;
        break;
    }
    EnableDependents(page, box, state == 1);
}

void AttributeClicked(HWND page, USHORT id)
{
    const SHORT state = CheckState(page, id);
    SHORT* fields[] = {&searchCriteria.attrReadOnly, &searchCriteria.attrSystem,
                       &searchCriteria.attrHidden, &searchCriteria.attrArchive,
                       &searchCriteria.attrEA};
    *fields[id - 3022] = state;
}

void SizeSpun(HWND page, USHORT code)
{
    if (code == SPBN_CHANGE || code == SPBN_ENDSPIN)
    {
        searchCriteria.sizeValue = SpinValue(page, 3019);
    }
    else if (code == SPBN_UPARROW || code == SPBN_DOWNARROW)
    {
        const LONG step = code == SPBN_UPARROW ? 1024 : -1024;
        const long long value = (long long)SpinValue(page, 3019) + step;
        const LONG limited = LONG(value < 0 ? 0 : value > 2147483647 ? 2147483647 : value);
        WinSendDlgItemMsg(page, 3019, SPBM_SETCURRENTVALUE, MPFROMLONG(limited), 0);
    }
}

void Control(HWND page, USHORT id, USHORT code)
{
    const bool clicked = code == BN_CLICKED || code == BN_DBLCLICKED;
    switch (id)
    {
    case kNameBox:
    case kDateBox:
    case kTimeBox:
    case kSizeBox:
    case kAttrBox:
        if (clicked)
        {
            CriterionBoxClicked(page, id);
        }
        break;
    case 3022:
    case 3023:
    case 3024:
    case 3025:
    case 3026:
        if (code == BN_CLICKED)
        {
            AttributeClicked(page, id);
        }
        break;
    case 3004:
        if (code == CBN_EFCHANGE || code == CBN_SHOWLIST)
        {
            searchCriteria.patterns = ItemText(page, 3004).Trim();
        }
        break;
    case 3006:
        if (code == CBN_EFCHANGE || code == CBN_SHOWLIST)
        {
            searchCriteria.dateOp = FirstCharOf(page, 3006);
        }
        break;
    case 3013:
        if (code == CBN_EFCHANGE)
        {
            searchCriteria.timeOp = FirstCharOf(page, 3013);
        }
        break;
    case 3016:
        if (code == SPBN_CHANGE)
        {
            searchCriteria.timeHour = SHORT(SpinValue(page, 3014));
            searchCriteria.timeMinute = SHORT(SpinValue(page, 3016));
        }
        break;
    case 3018:
        if (code == CBN_ENTER)
        {
            searchCriteria.sizeOp = FirstCharOf(page, 3018);
        }
        break;
    case 3019:
        SizeSpun(page, code);
        break;
    case kPathEntry:
        if (code == EN_CHANGE)
        {
            EntryChanged(page);
        }
        break;
    default:
        break;
    }
}

void RunAbout(HWND page)
{
    Enable(page, 3038, false);
    InitWindowDesc(aboutBox, kAboutBoxId, kDialogType, AboutBoxProc, 0);
    RunDialog(aboutBox, mainWindow);
}

void EnableOtherPages(bool on)
{
    if (preferencesPage.hwnd != NULLHANDLE)
    {
        for (USHORT id : {3070, 3071, 3072})
        {
            Enable(preferencesPage.hwnd, id, on);
        }
    }
    if (resultsPage.hwnd != NULLHANDLE)
    {
        for (USHORT id : {3053, 3049, 3050, 3032, 3051})
        {
            Enable(resultsPage.hwnd, id, on);
        }
    }
}

constexpr USHORT kListInputs[] = {kPathEntry,    kPathList,  kAddButton,
                                  kDeleteButton, kAllButton, kAllDrivesButton};

void Command(HWND page, USHORT id)
{
    switch (id)
    {
    case 3038:
        RunAbout(page);
        break;
    case kAddButton:
        AddStartPath(page);
        break;
    case kDeleteButton:
        DeleteStartPaths(page);
        break;
    case kAllButton:
        ToggleAllStartPaths(page);
        break;
    case kAllDrivesButton:
        AddAllDrives(page);
        break;
    case kGoButton:
        StartSearch(page);
        break;
    case kStopButton:
        StopSearch(page);
        break;
    default:
        break;
    }
}

MRESULT DragOver(PDRAGINFO info)
{
    DrgAccessDraginfo(info);
    DrgFreeDraginfo(info);
    return MRFROM2SHORT(DOR_DROP, DO_MOVE);
}

String StrName(HSTR handle)
{
    char buffer[261] = {};
    DrgQueryStrName(handle, sizeof buffer, buffer);
    return String(buffer);
}

// A file's item has the type "File" and names its folder (its container);
// an item without them names no path to search.
bool IsFileItem(const DRAGITEM& item)
{
    return StrName(item.hstrType) == String("File") && StrName(item.hstrContainerName).Length() > 0;
}

void Drop(HWND page, PDRAGINFO info)
{
    if (DrgAccessDraginfo(info) == FALSE)
    {
        return;
    }
    const PDRAGITEM item = info->cditem > 0 ? DrgQueryDragitemPtr(info, 0) : nullptr;
    if (item != nullptr && IsFileItem(*item))
    {
        const String container = StrName(item->hstrContainerName);
        String path = container + StrName(item->hstrSourceName);
        if (!PathExists(path))
        {
            path = container;
        }
        if (path.Length() > 0 && path.Right(1) == String("\\"))
        {
            path = path.Mid(0, path.Length() - 1);
        }
        FileAttributes attributes = 0;
        FileGetAttributes(path, attributes);
        if ((attributes & AttrDirectory) == 0)
        {
            LONG cut = -1;
            for (LONG at = path.Find("\\", 0); at >= 0; at = path.Find("\\", at + 1))
            {
                cut = at;
            }
            if (cut >= 0)
            {
                path = path.Mid(0, cut);
            }
        }
        if (path.Length() <= 3)
        {
            path = path.Mid(0, 2) + "\\";
        }
        WinSetWindowText(WinWindowFromID(page, kPathEntry), path.Text());
        AddStartPath(page);
    }
    DrgFreeDraginfo(info);
}

struct Place
{
    LONG x, y, cx, cy;
};

Place PlaceOf(HWND page, USHORT id)
{
    SWP swp{};
    WinQueryWindowPos(WinWindowFromID(page, id), &swp);
    return {swp.x, swp.y, swp.cx, swp.cy};
}

void MoveTo(HWND page, USHORT id, LONG x, LONG y)
{
    WinSetWindowPos(WinWindowFromID(page, id), NULLHANDLE, x, y, 0, 0, SWP_MOVE);
}

void SetY(HWND page, USHORT id, LONG y)
{
    MoveTo(page, id, PlaceOf(page, id).x, y);
}

// A combo box's top stays level with the check box of its row.
void SetComboY(HWND page, USHORT id, LONG rowY, LONG boxHeight)
{
    SetY(page, id, rowY + boxHeight - PlaceOf(page, id).cy - 2);
}

constexpr LONG kMargin = 10;

// What the layout rules measure on the page.
struct Measures
{
    LONG H;  // the Name check box's height
    LONG He; // the entry field's height
    LONG Hb; // the Add button's height
    LONG R;  // the right edge of the attribute row
    Place entry;
    Place go;
    Place about;

    LONG MinimumHeight() const { return He + 4 * He + Hb + 10 * kMargin + 3 * H; }
    LONG EntryWidth(LONG W) const
    {
        return std::max(R - 3 * kMargin - go.cx, W - about.cx - 3 * kMargin);
    }
    LONG ButtonColumn(LONG We) const
    {
        return std::max(R - kMargin - go.cx, entry.x + We + kMargin);
    }
};

Measures MeasuresOf(HWND page)
{
    const Place ea = PlaceOf(page, 3026);
    return {PlaceOf(page, kNameBox).cy, PlaceOf(page, kPathEntry).cy, PlaceOf(page, kAddButton).cy,
            ea.x + kMargin + ea.cx,     PlaceOf(page, kPathEntry),    PlaceOf(page, kGoButton),
            PlaceOf(page, 3038)};
}

void Layout(HWND page)
{
    constexpr LONG M = kMargin;
    SWP pageSwp{};
    WinQueryWindowPos(page, &pageSwp);
    const Measures m = MeasuresOf(page);
    const LONG H = m.H;
    const LONG He = m.He;
    const LONG W = pageSwp.cx;
    const LONG Ht = pageSwp.cy;

    const LONG Hmin = m.MinimumHeight();
    const LONG y1 = std::max(Ht - M - H, Hmin - M - H);
    const LONG y2 = y1 - M - H;
    const LONG y3 = y2 - M - H;
    const LONG y4 = y3 - M - H;

    const Place& go = m.go;
    const LONG We = m.EntryWidth(W);
    WinSetWindowPos(WinWindowFromID(page, kPathEntry), NULLHANDLE, 0, 0, We, He, SWP_SIZE);
    const Place list = PlaceOf(page, kPathList);
    WinSetWindowPos(WinWindowFromID(page, kPathList), NULLHANDLE, 0, 0, We,
                    std::max(4 * He, y4 - M - list.y), SWP_SIZE);

    const LONG column = m.ButtonColumn(We);
    for (USHORT id : {kGoButton, kStopButton, USHORT(3037), USHORT(3038)})
    {
        MoveTo(page, id, column, PlaceOf(page, id).y);
    }
    const Place animation = PlaceOf(page, kAnimation);
    MoveTo(page, kAnimation, column + go.cx / 2 - animation.cx / 2, animation.y);

    for (USHORT id : {kNameBox, kSizeBox, USHORT(3019), USHORT(3020)})
    {
        SetY(page, id, y1);
    }
    SetComboY(page, 3004, y1, H);
    SetComboY(page, 3018, y1, H);
    for (USHORT id :
         {kDateBox, kAttrBox, USHORT(3007), USHORT(3009), USHORT(3011), USHORT(3008), USHORT(3010),
          USHORT(3022), USHORT(3023), USHORT(3024), USHORT(3025), USHORT(3026)})
    {
        SetY(page, id, y2);
    }
    SetComboY(page, 3006, y2, H);
    for (USHORT id : {kTimeBox, USHORT(3014), USHORT(3016), USHORT(3015)})
    {
        SetY(page, id, y3);
    }
    SetComboY(page, 3013, y3, H);
    SetY(page, 3027, y4 - M / 2);
    const Place line = PlaceOf(page, 3039);
    WinSetWindowPos(WinWindowFromID(page, 3039), NULLHANDLE, line.x, y3, line.cx, 3 * H + 3 * M,
                    SWP_MOVE | SWP_SIZE);
}

} // namespace

SIZEL SearchPageMinimumSize(HWND page)
{
    const Measures m = MeasuresOf(page);
    const LONG narrowest = m.ButtonColumn(m.EntryWidth(0)) + m.go.cx + kMargin;
    return SIZEL{narrowest, m.MinimumHeight()};
}

void CollectCriteria(HWND page)
{
    const String& patterns = searchCriteria.patterns;
    if (patterns.Length() > 0)
    {
        const SHORT count =
            SHORT(SHORT1FROMMR(WinSendDlgItemMsg(page, 3004, LM_QUERYITEMCOUNT, 0, 0)));
        bool listed = false;
        for (SHORT index = 0; index < count && !listed; ++index)
        {
            char text[1025] = {};
            WinSendDlgItemMsg(page, 3004, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text),
                              MPFROMP(text));
            listed = std::strcmp(text, patterns.Text()) == 0;
        }
        if (!listed)
        {
            AppendItem(page, 3004, patterns);
        }
    }
    searchCriteria.nameEnabled = CheckState(page, kNameBox);
    if (searchCriteria.nameEnabled == 0)
    {
        searchCriteria.patterns = "*.*";
        WinSetWindowText(WinWindowFromID(page, 3004), "*.*");
    }
    searchCriteria.dateEnabled = CheckState(page, kDateBox);
    searchCriteria.dateOp = FirstCharOf(page, 3006);
    const bool monthFirst = Settings.DateStyle == 1;
    searchCriteria.dateDay = SHORT(TakenSpinValue(page, monthFirst ? 3009 : 3007));
    searchCriteria.dateMonth = SHORT(TakenSpinValue(page, monthFirst ? 3007 : 3009));
    searchCriteria.dateYear = SHORT(TakenSpinValue(page, 3011));
    searchCriteria.timeEnabled = CheckState(page, kTimeBox);
    searchCriteria.timeOp = FirstCharOf(page, 3013);
    searchCriteria.timeMinute = SHORT(TakenSpinValue(page, 3016));
    searchCriteria.timeHour = SHORT(TakenSpinValue(page, 3014));
    searchCriteria.attrEnabled = CheckState(page, kAttrBox);
    searchCriteria.attrReadOnly = CheckState(page, 3022);
    searchCriteria.attrSystem = CheckState(page, 3023);
    searchCriteria.attrHidden = CheckState(page, 3024);
    searchCriteria.attrArchive = CheckState(page, 3025);
    searchCriteria.attrEA = CheckState(page, 3026);
    searchCriteria.sizeEnabled = CheckState(page, kSizeBox);
    searchCriteria.sizeOp = FirstCharOf(page, 3018);
    searchCriteria.sizeValue = TakenSpinValue(page, 3019);
}

void DisableInputs(HWND page)
{
    for (const Dependents& group : kDependents)
    {
        Enable(page, group.box, false);
        EnableDependents(page, group.box, false);
    }
    for (USHORT id : kListInputs)
    {
        Enable(page, id, false);
    }
    EnableOtherPages(false);
}

void EnableInputs(HWND page)
{
    for (const Dependents& group : kDependents)
    {
        Enable(page, group.box, true);
        EnableDependents(page, group.box, CheckState(page, group.box) == 1);
    }
    for (USHORT id : kListInputs)
    {
        Enable(page, id, true);
    }
    EnableOtherPages(true);
}

bool SkipDrive(const String& fileSystem, SHORT skipCD, SHORT skipNet)
{
    if (skipCD != 0 && fileSystem == String("CDFS"))
    {
        return true;
    }
    return skipNet != 0 && (fileSystem.Find("NET", 0) >= 0 || fileSystem.Find("LAN", 0) >= 0);
}

void AddStartPath(HWND page)
{
    const String text = ItemText(page, kPathEntry);
    const String folder = PathExists(text) ? StartFolder(text) : String();
    if (folder.Length() > 0 &&
        (Listed(page, String("+ ") + folder) || Listed(page, String("- ") + folder)))
    {
        ShowStatus(page, ResourceText(kTextAlreadyListed));
    }
    else if (text.Length() > 0)
    {
        if (folder.Length() > 0)
        {
            SetHelpLibrary(nullptr, 0);
            SetMessageFile(nullptr);
            MessageRef question;
            MakeMessageRef(question, kMsgSubdirsQuestion,
                           MB_YESNO | MB_ICONQUESTION | MB_HELP | MB_MOVEABLE);
            const SHORT answer = ShowMessage(mainWindow, question);
            InsertSorted(page, String(answer == MBID_YES ? "+ " : "- ") + folder);
        }
        else
        {
            ShowStatus(page, ResourceText(kTextNoSuchPath));
        }
    }
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(page, kPathEntry));
}

void DeleteStartPaths(HWND page)
{
    for (;;)
    {
        const SHORT selected = SHORT(SHORT1FROMMR(
            WinSendDlgItemMsg(page, kPathList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
        if (selected < 0)
        {
            return;
        }
        WinSendDlgItemMsg(page, kPathList, LM_DELETEITEM, MPFROMSHORT(selected), 0);
    }
}

void ToggleAllStartPaths(HWND page)
{
    const SHORT count = ListCount(page);
    const BOOL select = selectAllNext == 1 ? TRUE : FALSE;
    for (SHORT index = 0; index < count; ++index)
    {
        WinSendDlgItemMsg(page, kPathList, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(select));
    }
    WinSetWindowText(WinWindowFromID(page, kAllButton),
                     ResourceText(select ? kTextNone : kTextAll).Text());
    selectAllNext = select ? 0 : 1;
}

// The drives that All Drives may add: no A: or B:, none that the skip rules leave out.
String ChosenDrives()
{
    const String letters = DriveLetters();
    String chosen = String::FromBuffer("", 0);
    for (LONG i = 0; i < letters.Length(); ++i)
    {
        const String letter = letters.Mid(i, 1).ToUpper();
        if (letter == String("A") || letter == String("B") ||
            SkipDrive(FileSystemName(letter + ":\\"), Settings.SkipCDDrvs, Settings.SkipNetDrvs))
        {
            continue;
        }
        chosen = chosen + letter;
    }
    return chosen;
}

// Whether searching another of the drives with its subfolders already
// searches this one: its folder lies inside that drive's, or is the same
// folder as that of a drive before it.
bool SearchedWithAnother(const String& letter, const String& chosen)
{
    for (LONG i = 0; i < chosen.Length(); ++i)
    {
        const String other = chosen.Mid(i, 1);
        if (other == letter)
        {
            continue;
        }
        const String there = PathOnDrive(letter + ":\\", other + ":");
        if (there.Length() > 3 || (there.Length() > 0 && other.Compare(letter) < 0))
        {
            return true;
        }
    }
    return false;
}

void AddAllDrives(HWND page)
{
    const String letters = ChosenDrives();
    for (LONG i = 0; i < letters.Length(); ++i)
    {
        const String letter = letters.Mid(i, 1);
        if (SearchedWithAnother(letter, letters))
        {
            continue;
        }
        const String root = letter + ":\\";
        const String item = String("+ ") + root;
        if (Listed(page, item))
        {
            ShowStatus(page, ResourceText(kTextAlreadyListed));
        }
        else if (PathExists(root))
        {
            InsertSorted(page, item);
        }
        else
        {
            ShowStatus(page, ResourceText(kTextNoSuchPath));
        }
    }
}

MRESULT SearchPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case DM_DRAGOVER:
        return DragOver(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
    case DM_DROP:
        Drop(hwnd, static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
        return MRESULT(0);
    case WM_GUIGETWINDOW:
        if (mp2 != nullptr)
        {
            *static_cast<WindowDesc*>(PVOIDFROMMP(mp2)) = searchPage;
        }
        return MRESULT(0);
    case WM_DESTROY:
        WinStoreWindowPos(kProfileApp, kPositionKey, hwnd);
        break;
    case WM_COMMAND:
        Command(hwnd, SHORT1FROMMP(mp1));
        return MRESULT(0);
    case WM_CONTROL:
        if (EnterNotification(mp1) != 0)
        {
            Control(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            LeaveNotification();
        }
        return MRESULT(0);
    case WM_ACTIVATE:
        if (SHORT1FROMMP(mp1) != 0)
        {
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, kNameBox));
        }
        break;
    case WM_WINDOWPOSCHANGED:
        if ((static_cast<PSWP>(PVOIDFROMMP(mp1))->fl & SWP_SIZE) != 0)
        {
            BroadcastToDescendants(hwnd, WM_GUIPARENTRESIZED, 0, 0);
            Layout(hwnd);
        }
        break;
    case WM_GUIWINDOWLOADED:
        ShowStatus(hwnd, ResourceText(kTextBanner));
        WinRestoreWindowPos(kProfileApp, kPositionKey, hwnd);
        InitPage(hwnd);
        Layout(hwnd);
        return MRESULT(0);
    case WM_GUISELECTHELP:
        SetHelpLibrary(nullptr, 0);
        return MRESULT(1);
    case WM_GUITHREADENDED:
        SearchThreadEnded(hwnd, mp1, mp2);
        return MRESULT(0);
    default:
        break;
    }
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}
