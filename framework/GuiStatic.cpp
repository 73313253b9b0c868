// GUISTATIC: the static control with the framework's protocol, its type
// names, images from the owner's module and the dialog background.
#include "framework/GuiStatic.h"

#include "framework/FrameworkMessages.h"
#include "framework/Graphic.h"
#include "framework/Superclass.h"
#include "platform/controls.h"

namespace
{

// The static type is the low 4 style bits.
constexpr ULONG kTypeBits = 0x000F;

// Where a control keeps the image it loaded, in its framework data (before
// the pointer slot).
constexpr LONG kImageSlot = 0;
constexpr LONG kImageTypeSlot = 4;

PCSZ TypeName(ULONG style)
{
    switch (style & kTypeBits)
    {
    case SS_TEXT:
        return "Static Text";
    case SS_GROUPBOX:
        return "Group Box";
    case SS_ICON:
        return "Icon";
    case SS_BITMAP:
        return "Bitmap";
    case SS_FGNDRECT:
    case SS_HALFTONERECT:
    case SS_BKGNDRECT:
    case SS_FGNDFRAME:
    case SS_HALFTONEFRAME:
    case SS_BKGNDFRAME:
        return "Rectangle";
    case SS_SYSICON:
        return "System Icon";
    default:
        return nullptr;
    }
}

Superclass gClass{.name = kGuiStaticClass, .baseName = WC_STATIC, .typeNameOfStyle = TypeName};

// An icon or bitmap static whose image loads is created by the base class as
// a plain static without text, and gets its type and the image afterwards.
MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    RereadBaseClass(gClass, hwnd);
    const auto* given = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    if (given == nullptr)
    {
        return PassToBase(gClass, hwnd, WM_CREATE, mp1, mp2);
    }
    CREATESTRUCT create = *given;
    const ULONG style = create.flStyle;
    const ULONG type = style & kTypeBits;
    USHORT imageType = 0;
    LHANDLE image = 0;
    if (type == SS_ICON || type == SS_BITMAP)
    {
        imageType = type == SS_ICON ? GRAPHIC_ICON : GRAPHIC_BITMAP;
        image = LoadControlImage(imageType, OwnerModule(create.hwndOwner), ImageId(create.pszText));
    }
    if (image != 0)
    {
        create.pszText = "";
        create.flStyle = style & ~kTypeBits;
        WinSetWindowULong(hwnd, QWL_STYLE, create.flStyle);
    }
    const MRESULT result = PassToBase(gClass, hwnd, WM_CREATE, mp1, &create);
    if (result != nullptr)
    {
        DestroyImage(imageType, image);
        return result;
    }
    WinPostMsg(hwnd, WM_GUIDEFAULTBACKGROUND, nullptr, nullptr);
    if (image != 0)
    {
        // The window keeps its text apart from the creation structure.
        WinSetWindowText(hwnd, "");
        WinSetWindowULong(hwnd, QWL_STYLE, style);
        KeepImage(hwnd, imageType, image);
        WinSendMsg(hwnd, SM_SETHANDLE, MPFROMLONG(static_cast<LONG>(image)), nullptr);
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
    return result;
}

MRESULT Destroy(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const MRESULT result = PassToBase(gClass, hwnd, WM_DESTROY, mp1, mp2);
    DestroyKeptImage(hwnd);
    return result;
}

MRESULT GuiStaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, mp1, mp2);
    case WM_DESTROY:
        return Destroy(hwnd, mp1, mp2);
    case WM_GUIDEFAULTBACKGROUND:
        GiveDefaultBackground(hwnd);
        break;
    default:
        break;
    }
    return SuperclassProc(gClass, hwnd, msg, mp1, mp2);
}

bool HasBackground(HWND hwnd)
{
    LONG color = 0;
    return WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof(color), &color, 0) != 0;
}

} // namespace

BOOL RegisterGuiStatic(HAB hab)
{
    return RegisterSuperclass(hab, gClass, GuiStaticProc);
}

HMODULE OwnerModule(HWND owner)
{
    WindowDesc desc;
    SendToWindow(owner, WM_GUIGETWINDOW, nullptr, &desc);
    return desc.module;
}

USHORT ImageId(PCSZ text)
{
    if (text == nullptr || text[0] == '\0')
    {
        return 0;
    }
    ULONG id = 0;
    for (PCSZ digit = text + 1; *digit >= '0' && *digit <= '9'; ++digit)
    {
        id = id * 10 + ULONG(*digit - '0');
        if (id > 0xFFFF)
        {
            return 0;
        }
    }
    return static_cast<USHORT>(id);
}

LHANDLE LoadControlImage(USHORT type, HMODULE module, USHORT id)
{
    if (id == 0)
    {
        return 0;
    }
    switch (type)
    {
    case GRAPHIC_ICON:
        return WinLoadPointer(HWND_DESKTOP, module, id);
    case GRAPHIC_BITMAP:
        return LoadBitmapResource(module, id);
    default:
        return 0;
    }
}

void KeepImage(HWND hwnd, USHORT type, LHANDLE image)
{
    const LONG index = GetDataIndex(hwnd);
    if (index < 0 || index == kNoFrameworkData)
    {
        return;
    }
    WinSetWindowULong(hwnd, index + kImageSlot, image);
    WinSetWindowUShort(hwnd, index + kImageTypeSlot, type);
}

void DestroyKeptImage(HWND hwnd)
{
    const LONG index = GetDataIndex(hwnd);
    if (index < 0 || index == kNoFrameworkData)
    {
        return;
    }
    DestroyImage(WinQueryWindowUShort(hwnd, index + kImageTypeSlot),
                 WinQueryWindowULong(hwnd, index + kImageSlot));
    WinSetWindowULong(hwnd, index + kImageSlot, 0);
}

void DestroyImage(USHORT type, LHANDLE image)
{
    if (image == 0)
    {
        return;
    }
    if (type == GRAPHIC_ICON)
    {
        WinDestroyPointer(image);
    }
    else if (type == GRAPHIC_BITMAP)
    {
        GpiDeleteBitmap(image);
    }
}

void GiveDefaultBackground(HWND hwnd)
{
    if (HasBackground(WinQueryWindow(hwnd, QW_PARENT)) || HasBackground(hwnd))
    {
        return;
    }
    const LONG index = SYSCLR_DIALOGBACKGROUND;
    WinSetPresParam(hwnd, PP_BACKGROUNDCOLORINDEX, sizeof(index), &index);
}
