// The notebook class GUINOTEBOOK and its page operations.
#pragma once

#include "foundation/String.h"
#include "framework/WindowDesc.h"
#include "platform/win.h"

inline constexpr PCSZ kGuiNotebookClass = "GUINOTEBOOK";

// Registers GUINOTEBOOK on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiNotebook(HAB hab);

// Inserts a page whose window is the page descriptor's and whose page data is
// the descriptor itself; the new page id, 0 when the notebook refused it.
ULONG InsertNotebookPage(const WindowDesc& notebook, ULONG referenceId, const WindowDesc& page,
                         USHORT pageStyle, USHORT pageOrder);
// A null String clears the text.
BOOL SetNotebookTabText(const WindowDesc& notebook, ULONG pageId, const String& text);
BOOL SetNotebookStatusText(const WindowDesc& notebook, ULONG pageId, const String& text);
// Clears the page's texts and tab bitmap, detaches its window and data and
// deletes it with the flags (BKA_SINGLE, ...); the page's window lives on.
BOOL DeleteNotebookPage(const WindowDesc& notebook, ULONG pageId, ULONG flags);
