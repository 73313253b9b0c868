// What the parts of the drag manager share: the DRAGINFOs the system makes
// for a drag, and the drag the program runs out to the desktop.
#pragma once

#include "platform/drg.h"

#include <string>
#include <vector>

namespace drg
{

// The names of one dragged file.
struct ItemNames
{
    std::string container; // DOS directory with its trailing backslash
    std::string source;    // DOS name; empty for a drive's root
};

// A DRAGINFO of the system, with one item per file and the string handles
// of its items, which go with it. The system holds it until
// ReleaseSystemDraginfo; the targets' accesses keep it alive after that.
// Null when there are no items or more than a DRAGINFO can count.
PDRAGINFO MakeSystemDraginfo(const std::vector<ItemNames>& items, HWND hwndSource,
                             USHORT supportedOps);
void ReleaseSystemDraginfo(PDRAGINFO pdinfo);

// The window whose DrgDragFiles runs now; 0 for none.
HWND OutgoingSource();
// The drag that runs now was dropped on one of the program's own windows.
void NoteOwnDrop();

} // namespace drg
