/*
 * Builds a window class on top of an existing one. Registration queries the base class and
 * reserves extra window words; the shared window procedure answers framework queries itself and
 * hands other messages to the base procedure. Both work from the base info kept in the Superclass
 * record, which each window creation rereads.
 */
#include "framework/Superclass.h"

#include "framework/FrameworkMessages.h"

#include <cstring>

namespace
{

PFNWP BaseProcOf(const Superclass& cls)
{
    return cls.base.pfnWindowProc != nullptr ? cls.base.pfnWindowProc : WinDefWindowProc;
}

MRESULT DataIndex(const Superclass& cls)
{
    // Framework data follows the base's words and the class's own: 4 and 8 bytes give index 12.
    return MRFROM2SHORT(static_cast<USHORT>(cls.base.cbWindowData + cls.ownWords), 1);
}

MRESULT GetWindow(const Superclass& cls, HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    // The base goes first, so nothing it writes can replace the name and procedure set below.
    PassToBase(cls, hwnd, WM_GUIGETWINDOW, mp1, mp2);
    auto* desc = static_cast<WindowDesc*>(PVOIDFROMMP(mp2));
    const PCSZ name = cls.typeNameOfStyle != nullptr
                          ? cls.typeNameOfStyle(WinQueryWindowULong(hwnd, QWL_STYLE))
                          : cls.typeName;
    if (desc == nullptr)
    {
        return nullptr;
    }
    if (name != nullptr)
    {
        // Zeroing, then copying at most size - 1 characters, keeps even a truncated name
        // terminated.
        std::memset(desc->typeName, 0, sizeof(desc->typeName));
        std::strncpy(desc->typeName, name, sizeof(desc->typeName) - 1);
    }
    if (cls.describedProc != nullptr)
    {
        desc->proc = cls.describedProc;
    }
    return nullptr;
}

} // namespace

BOOL RegisterSuperclass(HAB hab, Superclass& cls, PFNWP proc)
{
    if (!WinQueryClassInfo(hab, cls.baseName, &cls.base))
    {
        return FALSE;
    }
    return WinRegisterClass(hab, cls.name, proc, cls.base.flClassStyle & ~cls.droppedStyles,
                            cls.base.cbWindowData + cls.ownWords + kFrameworkDataSize);
}

void RereadBaseClass(Superclass& cls, HWND hwnd)
{
    WinQueryClassInfo(WinQueryAnchorBlock(hwnd), cls.baseName, &cls.base);
}

MRESULT PassToBase(const Superclass& cls, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return BaseFrameworkProc(BaseProcOf(cls), hwnd, msg, mp1, mp2);
}

MRESULT SuperclassProc(Superclass& cls, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        // Must precede PassToBase, which takes the procedure from this info.
        RereadBaseClass(cls, hwnd);
        break;
    case WM_GUIDATAINDEX:
        return DataIndex(cls);
    case WM_GUIGETWINDOW:
        return GetWindow(cls, hwnd, mp1, mp2);
    default:
        break;
    }
    return PassToBase(cls, hwnd, msg, mp1, mp2);
}
