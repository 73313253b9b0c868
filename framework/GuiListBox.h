// The list-box class GUILISTBOX and the list-box operations on window
// descriptors.
#pragma once

#include "foundation/String.h"
#include "framework/WindowDesc.h"
#include "platform/win.h"

inline constexpr PCSZ kGuiListBoxClass = "GUILISTBOX";

// Registers GUILISTBOX on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiListBox(HAB hab);

struct Superclass;

// The list properties that list boxes and combination boxes share: 15 the
// item count, 16 the first selected index (both get only), 17 the top index;
// any other property goes on to the class's base.
MRESULT GetListProperty(const Superclass& cls, HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT SetListProperty(const Superclass& cls, HWND hwnd, MPARAM mp1, MPARAM mp2);

// These send to the descriptor's window as it is. Indexes are 16-bit, with
// LIT_END to append and LIT_SORTASCENDING or LIT_SORTDESCENDING to sort in;
// a null String is the empty text.
SHORT InsertListItem(const WindowDesc& desc, SHORT index, const String& text);
BOOL SelectListItem(const WindowDesc& desc, SHORT index, BOOL select);
// The count of the items left.
SHORT DeleteListItem(const WindowDesc& desc, SHORT index);
// The null String when the item has no text or does not exist.
String QueryListItemText(const WindowDesc& desc, SHORT index);
