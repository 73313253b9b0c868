// A framework control class built on a system class: its registration and
// the answers every such class gives alike. The class keeps its record and
// passes what it does not handle itself to SuperclassProc.
#pragma once

#include "platform/win.h"

struct Superclass
{
    PCSZ name;     // the class registered
    PCSZ baseName; // the system class it builds on
    PCSZ typeName = nullptr;
    // Names the type from the window's style instead of typeName; a null
    // name keeps the base handler's.
    PCSZ (*typeNameOfStyle)(ULONG style) = nullptr;
    // The procedure a descriptor of the window names; null: the base class's.
    PFNWP describedProc = nullptr;
    // Window words of the class's own between the base class's and the
    // framework data.
    ULONG ownWords = 0;
    // Class styles of the base class the class does without.
    ULONG droppedStyles = CS_PUBLIC;
    // The base class as registration found it; every WM_CREATE reads it again.
    CLASSINFO base{};
};

// Reads the base class and registers the class with proc; FALSE when the
// base class is not registered, else the WinRegisterClass result.
BOOL RegisterSuperclass(HAB hab, Superclass& cls, PFNWP proc);
void RereadBaseClass(Superclass& cls, HWND hwnd);
// The framework's handling, then the base class's.
MRESULT PassToBase(const Superclass& cls, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WM_CREATE rereads the base class; WM_GUIDATAINDEX and WM_GUIGETWINDOW are
// answered for the class; anything else goes to PassToBase.
MRESULT SuperclassProc(Superclass& cls, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
