#include "finder/PreferencesPage.h"

#include "finder/MainWindow.h"
#include "finder/Settings.h"
#include "foundation/Program.h"
#include "foundation/String.h"
#include "framework/FrameworkMessages.h"
#include "platform/controls.h"
#include "platform/dos.h"
#include "platform/filedlg.h"
#include "shell/Status.h"

WindowDesc preferencesPage;

namespace
{

constexpr ULONG kApplicationNameText = 1051;
constexpr ULONG kPositionKeyText = 1091; // "WNDSettings"
constexpr ULONG kBrowseTitleText = 1088;

constexpr USHORT PROP_CHECKSTATE = 15;

// The controls whose texts come from the string table, in the order they are
// set.
struct ControlText
{
    USHORT control;
    ULONG text;
};
constexpr ControlText kControlTexts[] = {
    {3055, 1067}, {3056, 1064}, {3057, 1076}, {3058, 1077}, {3059, 1066},
    {3061, 1063}, {3062, 1065}, {3063, 1086}, {3065, 1084}, {3066, 1068},
    {3068, 1085}, {3073, 1069}, {3074, 1071}, {3075, 1072}, {3069, 1070},
    {3070, 1073}, {3071, 1074}, {3072, 1075}, {3076, 1032},
};

WindowDesc Control(USHORT id)
{
    WindowDesc control;
    GetControl(preferencesPage, control, id, nullptr);
    return control;
}

SHORT CheckState(USHORT id)
{
    return GetShortProperty(Control(id), PROP_CHECKSTATE);
}

void SetCheckState(USHORT id, LONG state)
{
    SetShortProperty(Control(id), PROP_CHECKSTATE, state);
}

void SetText(USHORT id, const String& text)
{
    SetTextProperty(Control(id), PROP_TEXT, text);
}

void EnablePerFileBoxes(bool enabled)
{
    SetProperty(Control(kPrefixPerFile), PROP_ENABLED, enabled ? 1 : 0);
    SetProperty(Control(kSuffixPerFile), PROP_ENABLED, enabled ? 1 : 0);
}

void StorePosition(HWND hwnd)
{
    const String application = ResourceText(kApplicationNameText);
    const String key = ResourceText(kPositionKeyText);
    WinStoreWindowPos(application.Text(), key.Text(), hwnd);
}

void RestorePosition(HWND hwnd)
{
    const String application = ResourceText(kApplicationNameText);
    const String key = ResourceText(kPositionKeyText);
    WinRestoreWindowPos(application.Text(), key.Text(), hwnd);
}

void InitialiseControls()
{
    for (const ControlText& entry : kControlTexts)
    {
        SetText(entry.control, ResourceText(entry.text));
    }
    SetCheckState(kAllDrives, Settings.AllDrvsOnInit);
    SetCheckState(kSkipCD, Settings.SkipCDDrvs);
    SetCheckState(kSkipNet, Settings.SkipNetDrvs);
    SetText(kEditor, Settings.Editor);
    SetText(kPrefix, Settings.EditorPrefix);
    SetText(kSuffix, Settings.EditorSuffix);
    SetCheckState(kMultiFile, Settings.EditorMultiFile);
    EnablePerFileBoxes(Settings.EditorMultiFile != 0);
    SetCheckState(kPrefixPerFile, Settings.EditorPrefixPerFile);
    SetCheckState(kSuffixPerFile, Settings.EditorSuffixPerFile);
    if (Settings.DateStyle == 0 || Settings.DateStyle == 1)
    {
        SetCheckState(Settings.DateStyle == 0 ? kDayFirst : kMonthFirst, 1);
    }
    if (Settings.ThreadPriority >= 0 && Settings.ThreadPriority <= 2)
    {
        SetCheckState(USHORT(kIdleTime + Settings.ThreadPriority), 1);
    }
}

MRESULT OnWindowLoaded(HWND hwnd)
{
    RestorePosition(hwnd);
    InitialiseControls();
    return MRFROMLONG(0);
}

void Browse()
{
    const String chosen = PickFile(mainWindow, FDS_OPEN_DIALOG, FDS_CENTER | FDS_PRELOAD_VOLINFO,
                                   ResourceText(kBrowseTitleText), String());
    if (chosen.Length() > 0)
    {
        Settings.Editor = chosen;
    }
    SetText(kEditor, Settings.Editor);
}

void SetThreadPriority(SHORT choice)
{
    Settings.ThreadPriority = choice;
    SearchPriorityClass = PriorityClassOf(choice);
}

void SetDateStyle(SHORT style)
{
    Settings.DateStyle = style;
    ApplyDateStyle();
}

void OnControl(USHORT id, USHORT code)
{
    // A double click has changed an auto button as well, so it counts as a
    // click on every button of the page; otherwise the setting would no
    // longer be what the button shows.
    const bool clicked = code == BN_CLICKED || code == BN_DBLCLICKED;
    switch (id)
    {
    case kAllDrives:
        if (clicked)
        {
            Settings.AllDrvsOnInit = CheckState(id);
        }
        break;
    case kSkipCD:
        if (clicked)
        {
            Settings.SkipCDDrvs = CheckState(id);
        }
        break;
    case kSkipNet:
        if (clicked)
        {
            Settings.SkipNetDrvs = CheckState(id);
        }
        break;
    case kEditor:
        if (code == EN_CHANGE)
        {
            Settings.Editor = GetTextProperty(Control(id), PROP_TEXT);
        }
        break;
    case kMultiFile:
        if (clicked)
        {
            Settings.EditorMultiFile = CheckState(id);
            EnablePerFileBoxes(Settings.EditorMultiFile != 0);
        }
        break;
    case kPrefix:
        if (code == EN_CHANGE)
        {
            Settings.EditorPrefix = GetTextProperty(Control(id), PROP_TEXT);
        }
        break;
    case kPrefixPerFile:
        if (clicked)
        {
            Settings.EditorPrefixPerFile = CheckState(id);
        }
        break;
    case kSuffix:
        if (code == EN_CHANGE)
        {
            Settings.EditorSuffix = GetTextProperty(Control(id), PROP_TEXT);
        }
        break;
    case kSuffixPerFile:
        if (clicked)
        {
            Settings.EditorSuffixPerFile = CheckState(id);
        }
        break;
    case kIdleTime:
    case kRegular:
    case kTimeCritical:
        if (clicked)
        {
            SetThreadPriority(SHORT(id - kIdleTime));
        }
        break;
    case kDayFirst:
    case kMonthFirst:
        if (clicked)
        {
            SetDateStyle(SHORT(id - kDayFirst));
        }
        break;
    default:
        break;
    }
}

MRESULT Default(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

} // namespace

MRESULT PreferencesPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT early = nullptr;
    if (HandleUntilLoaded(preferencesPage, WinDefDlgProc, hwnd, msg, mp1, mp2, early))
    {
        return early;
    }
    switch (msg)
    {
    case WM_GUIWINDOWLOADED:
        return OnWindowLoaded(hwnd);
    case WM_DESTROY:
        StorePosition(hwnd);
        return Default(hwnd, msg, mp1, mp2);
    case WM_ACTIVATE:
        if (SHORT1FROMMP(mp1) == 1)
        {
            WindowDesc box = Control(kAllDrives);
            FocusWindow(box);
        }
        return Default(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == kBrowse)
        {
            Browse();
        }
        return MRFROMLONG(0);
    case WM_CONTROL:
        if (EnterNotification(mp1) == 0)
        {
            return Default(hwnd, msg, mp1, mp2);
        }
        OnControl(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        LeaveNotification();
        return MRFROMLONG(0);
    case WM_WINDOWPOSCHANGED:
    {
        const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        if (swp != nullptr && (swp->fl & SWP_SIZE) != 0)
        {
            BroadcastToDescendants(hwnd, WM_GUIPARENTRESIZED, nullptr, nullptr);
        }
        return Default(hwnd, msg, mp1, mp2);
    }
    case WM_GUISELECTHELP:
        SetHelpLibrary(nullptr, 0);
        return MRFROMLONG(1);
    default:
        return Default(hwnd, msg, mp1, mp2);
    }
}
