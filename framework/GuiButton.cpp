// GUIBUTTON: the button with the framework's protocol, its type names, the
// check and default-button properties, images from the owner's module and
// the dialog background.
#include "framework/GuiButton.h"

#include "framework/FrameworkMessages.h"
#include "framework/GuiStatic.h"
#include "framework/Superclass.h"
#include "platform/controls.h"

namespace
{

// The button type is the low 3 style bits.
constexpr ULONG kTypeBits = 0x0007;

constexpr USHORT PROP_CHECK = 15;
constexpr USHORT PROP_DEFAULT = 17;

// The style is masked first, so flags above the type bits do not matter: BS_DEFAULT |
// BS_PUSHBUTTON masks to 0 and is still a "Push Button". The auto styles share the name of their
// plain forms.
PCSZ TypeName(ULONG style)
{
    switch (style & kTypeBits)
    {
    case BS_PUSHBUTTON:
        return "Push Button";
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        return "Checkbox";
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return "Radio Button";
    case BS_3STATE:
    case BS_AUTO3STATE:
        return "3-State Checkbox";
    default:
        return "User Button";
    }
}

Superclass gClass{.name = kGuiButtonClass, .baseName = WC_BUTTON, .typeNameOfStyle = TypeName};

// The property number is the high word of mp1. Numbers without a case here go to PassToBase with
// both parameters unchanged.
MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1))
    {
    case PROP_CHECK:
        return WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr);
    case PROP_DEFAULT:
        // Taken from the window style and reduced to 1 or 0, since the masked flag itself is not
        // 1.
        return MRFROMSHORT((WinQueryWindowULong(hwnd, QWL_STYLE) & BS_DEFAULT) != 0 ? 1 : 0);
    default:
        return PassToBase(gClass, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
    }
}

MRESULT SetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1))
    {
    case PROP_CHECK:
        // The low word of mp2 goes through as it is, not as a yes or no, so a 3-state button can
        // also be given its third state, 2.
        WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(SHORT1FROMMP(mp2)), nullptr);
        return nullptr;
    case PROP_DEFAULT:
        WinSendMsg(hwnd, BM_SETDEFAULT, MPFROMSHORT(SHORT1FROMMP(mp2)), nullptr);
        return nullptr;
    default:
        return PassToBase(gClass, hwnd, WM_GUISETPROPERTY, mp1, mp2);
    }
}

// The button gets control data of its own in place of the template's; an
// icon or bitmap button whose image loads gets it there, and loses its text.
MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    RereadBaseClass(gClass, hwnd);
    const auto* given = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    if (given == nullptr)
    {
        return PassToBase(gClass, hwnd, WM_CREATE, mp1, mp2);
    }
    CREATESTRUCT create = *given;
    // This lives on the stack and serves for the WM_CREATE call below. An hImage left at 0 means
    // the button has no image and keeps its text.
    BTNCDATA data{sizeof(BTNCDATA), 0, 0, 0};
    create.pCtlData = &data;
    // BS_ICON wins when both image styles are set.
    const USHORT imageType = (create.flStyle & BS_ICON) != 0     ? GRAPHIC_ICON
                             : (create.flStyle & BS_BITMAP) != 0 ? GRAPHIC_BITMAP
                                                                 : 0;
    if (imageType != 0)
    {
        // The window text names the image, so it has to be read before it is emptied below.
        data.hImage =
            LoadControlImage(imageType, OwnerModule(create.hwndOwner), ImageId(create.pszText));
    }
    const bool hadText = create.pszText != nullptr && create.pszText[0] != '\0';
    if (data.hImage != 0 && hadText)
    {
        create.pszText = "";
    }
    const MRESULT result = PassToBase(gClass, hwnd, WM_CREATE, &data, &create);
    // A nonzero answer to WM_CREATE refuses the window. The image has not been handed to KeepImage
    // yet, so it is released here.
    if (result != nullptr)
    {
        DestroyImage(imageType, data.hImage);
        return result;
    }
    if (data.hImage != 0)
    {
        KeepImage(hwnd, imageType, data.hImage);
        if (hadText)
        {
            // The window keeps its text apart from the creation structure.
            WinSetWindowText(hwnd, "");
        }
    }
    // Posted rather than sent, so it is handled from the message queue after this creation call
    // has returned.
    WinPostMsg(hwnd, WM_GUIDEFAULTBACKGROUND, nullptr, nullptr);
    return result;
}

MRESULT Destroy(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    // The base class finishes first, while the image it was created with still exists.
    const MRESULT result = PassToBase(gClass, hwnd, WM_DESTROY, mp1, mp2);
    DestroyKeptImage(hwnd);
    return result;
}

MRESULT GuiButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, mp1, mp2);
    case WM_DESTROY:
        return Destroy(hwnd, mp1, mp2);
    case WM_GUIGETPROPERTY:
        return GetProperty(hwnd, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetProperty(hwnd, mp1, mp2);
    case WM_GUIDEFAULTBACKGROUND:
        // The message still goes on to SuperclassProc afterwards.
        GiveDefaultBackground(hwnd);
        break;
    default:
        break;
    }
    return SuperclassProc(gClass, hwnd, msg, mp1, mp2);
}

} // namespace

BOOL RegisterGuiButton(HAB hab)
{
    return RegisterSuperclass(hab, gClass, GuiButtonProc);
}
