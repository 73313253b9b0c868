// GUISTATIC: the static control with the framework's protocol, its type
// names, images from the owner's module and the dialog background.
#include "framework/GuiStatic.h"

#include "framework/FrameworkMessages.h"
#include "framework/Graphic.h"
#include "platform/controls.h"

#include <cstring>

namespace
{

// The static type is the low 4 style bits.
constexpr ULONG kTypeBits = 0x000F;

// Where a control keeps the image it loaded, in its framework data (before
// the pointer slot).
constexpr LONG kImageSlot = 0;
constexpr LONG kImageTypeSlot = 4;

// WC_STATIC as registration found it; every WM_CREATE reads it again.
CLASSINFO gBase{};

PFNWP BaseProc()
{
    return gBase.pfnWindowProc != nullptr ? gBase.pfnWindowProc : WinDefWindowProc;
}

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

MRESULT GetWindow(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    BaseFrameworkProc(BaseProc(), hwnd, WM_GUIGETWINDOW, mp1, mp2);
    auto* desc = static_cast<WindowDesc*>(PVOIDFROMMP(mp2));
    if (PCSZ name = TypeName(WinQueryWindowULong(hwnd, QWL_STYLE)); desc != nullptr && name)
    {
        std::memset(desc->typeName, 0, sizeof(desc->typeName));
        std::strncpy(desc->typeName, name, sizeof(desc->typeName) - 1);
    }
    return nullptr;
}

// An icon or bitmap static whose image loads is created by the base class as
// a plain static without text, and gets its type and the image afterwards.
MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    WinQueryClassInfo(WinQueryAnchorBlock(hwnd), WC_STATIC, &gBase);
    const auto* given = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    if (given == nullptr)
    {
        return BaseFrameworkProc(BaseProc(), hwnd, WM_CREATE, mp1, mp2);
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
    const MRESULT result = BaseFrameworkProc(BaseProc(), hwnd, WM_CREATE, mp1, &create);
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
    const MRESULT result = BaseFrameworkProc(BaseProc(), hwnd, WM_DESTROY, mp1, mp2);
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
    case WM_GUIDATAINDEX:
        return MRFROM2SHORT(static_cast<USHORT>(gBase.cbWindowData), 1);
    case WM_GUIGETWINDOW:
        return GetWindow(hwnd, mp1, mp2);
    case WM_GUIDEFAULTBACKGROUND:
        GiveDefaultBackground(hwnd);
        break;
    default:
        break;
    }
    return BaseFrameworkProc(BaseProc(), hwnd, msg, mp1, mp2);
}

bool HasBackground(HWND hwnd)
{
    LONG color = 0;
    return WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof(color), &color, 0) != 0;
}

} // namespace

BOOL RegisterGuiStatic(HAB hab)
{
    if (!WinQueryClassInfo(hab, WC_STATIC, &gBase))
    {
        return FALSE;
    }
    return WinRegisterClass(hab, kGuiStaticClass, GuiStaticProc, gBase.flClassStyle & ~CS_PUBLIC,
                            gBase.cbWindowData + kFrameworkDataSize);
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
