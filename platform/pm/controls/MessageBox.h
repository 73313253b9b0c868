// The message box (WinMessageBox) as the test kit sees it: what each box
// shows, told to an observer just before its modal loop starts.
#pragma once

#include "platform/win.h"

#include <string>
#include <vector>

namespace pm::msgbox
{

struct Shown
{
    HWND hwnd = 0;  // the box's frame
    HWND owner = 0; // the owner the caller gave (0: none)
    std::string text;
    std::string caption;
    ULONG style = 0;
    ULONG id = 0;                // the box's window id (idWindow)
    std::vector<USHORT> buttons; // the MBID_ ids of its buttons, left to right
    USHORT defaultButton = 0;
};

// Told of every box on the box's thread, once the box is made and before its
// modal loop starts; it must not wait for the box. Null: none.
using Observer = void (*)(const Shown& box);
void SetObserver(Observer observer);

} // namespace pm::msgbox
