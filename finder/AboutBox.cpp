#include "finder/AboutBox.h"

#include "finder/SearchPage.h"
#include "foundation/String.h"
#include "framework/FrameworkMessages.h"
#include "shell/Status.h"

WindowDesc aboutBox;

namespace
{

constexpr USHORT kOkButton = 1;
constexpr USHORT kNameText = 3041;
constexpr USHORT kSearchAboutButton = 3038;
constexpr ULONG kBoxTitle = 1033;
constexpr ULONG kOkText = 1045;
constexpr ULONG kNameAndVersion = 1000;
constexpr USHORT kTextProperty = 10;
constexpr USHORT kEnabledProperty = 12;

void EnableSearchAbout(LONG enabled)
{
    WindowDesc button;
    GetControl(searchPage, button, kSearchAboutButton, "Push Button");
    if (button.hwnd != 0)
    {
        SetProperty(button, kEnabledProperty, enabled);
    }
}

void SetControlText(USHORT id, PCSZ typeName, ULONG textId)
{
    WindowDesc control;
    GetControl(aboutBox, control, id, typeName);
    if (control.hwnd != 0)
    {
        SetTextProperty(control, kTextProperty, ResourceText(textId));
    }
}

void Initialise()
{
    SetTextProperty(aboutBox, kTextProperty, ResourceText(kBoxTitle));
    SetControlText(kOkButton, "Push Button", kOkText);
    SetControlText(kNameText, "Static Text", kNameAndVersion);
    EnableSearchAbout(0);
}

MRESULT Default(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

} // namespace

MRESULT AboutBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT early = nullptr;
    if (HandleUntilLoaded(aboutBox, WinDefDlgProc, hwnd, msg, mp1, mp2, early))
    {
        return early;
    }
    switch (msg)
    {
    case WM_GUIWINDOWLOADED:
        Initialise();
        return MRFROMLONG(0);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == kOkButton)
        {
            DismissWindow(aboutBox, 0);
        }
        return MRFROMLONG(0);
    case WM_DESTROY:
        EnableSearchAbout(1);
        return Default(hwnd, msg, mp1, mp2);
    case WM_WINDOWPOSCHANGED:
    {
        const SWP* position = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        if (position != nullptr && (position->fl & SWP_SIZE) != 0)
        {
            BroadcastToDescendants(hwnd, WM_GUIPARENTRESIZED, MPVOID, MPVOID);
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
