// What the dialog manager shares with the default dialog procedure.
#pragma once

#include "platform/win.h"

#include <vector>

namespace pm::dialog
{

// The items of a dialog that are shown and enabled, in tab order; the
// windows that only hold other items are left out.
std::vector<HWND> ActiveItems(HWND hwndDlg);

// The item's answer to WM_QUERYDLGCODE.
ULONG DialogCode(HWND hwndItem);

} // namespace pm::dialog
