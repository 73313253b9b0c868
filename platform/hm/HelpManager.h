// What the help manager's parts share, and what the window manager calls.
#pragma once

#include "platform/hm.h"
#include "platform/msgfmt.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hm
{

// ---- what the window manager calls -----------------------------------------

// F1 going down without Shift, Ctrl or Alt.
bool IsHelpKeyDown(MPARAM mp1, MPARAM mp2);
// Posts the WM_HELP of the help key to the top-level window of the focus
// window: mp1 the focus window's id, mp2 CMDSRC_ACCELERATOR and FALSE.
void PostHelpKey(HWND focus);
// WinDefWindowProc's WM_HELP: the help instance of hwnd's frame chain shows
// the panel for it. Answers 0.
MRESULT HelpRequested(HWND hwnd, MPARAM mp1, MPARAM mp2);

// ---- help libraries --------------------------------------------------------

// One library file read into memory; the parsed panels point into bytes.
struct LoadedLibrary
{
    std::vector<std::byte> bytes;
    std::optional<res::HelpLibrary> library;
};

// The libraries that a list of blank-separated names stands for, each found
// as a DOS path when it names a directory, else beside the executable, else
// on the directories of the HELP environment variable. Empty when one of
// them is missing or damaged, or the list holds no name.
std::vector<std::shared_ptr<const LoadedLibrary>> LoadLibraries(PCSZ names);

// ---- help tables -----------------------------------------------------------

struct TableEntry
{
    std::vector<res::HelpSubtableEntry> controls;
    USHORT extendedPanel = 0; // 0: none
};

// Window id to its entry.
using HelpTable = std::map<USHORT, TableEntry>;

// The table and its subtables from the resources of hmod; none when the
// table is missing or damaged. tableId is MAKEULONG(id, 0xFFFF).
std::optional<HelpTable> LoadHelpTable(ULONG tableId, HMODULE hmod);

// ---- the help window -------------------------------------------------------

// The help window's frame, created hidden and unowned on the calling thread;
// 0 on failure.
HWND CreateHelpWindow();
// Shows the panel in the help window, titled "title - panel title", beside
// the window placeBeside (0: where it is), at the top of the text.
void ShowPanel(HWND helpFrame, const std::string& title, const res::HelpPanel& panel,
               HWND placeBeside);

} // namespace hm
