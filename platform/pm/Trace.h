// Message traces: what reached which window, for tests that check a sequence.
//
// Recording is off until a window (or every window) is watched; when it is
// off, the message paths pay one atomic load.
#pragma once

#include "platform/win.h"

#include <vector>

namespace pmtrace
{

enum class Kind
{
    Sent,       // the procedure was called by WinSendMsg
    Posted,     // WinPostMsg queued it
    Dispatched, // WinDispatchMsg called the procedure
};

struct Entry
{
    Kind kind;
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

// hwnd 0 watches every window, also the ones created afterwards.
void Watch(HWND hwnd);
// Stops every recording and forgets what was recorded.
void Stop();
// What was recorded so far, in order; the record starts empty again.
std::vector<Entry> Take();

// Called by the message paths.
bool Active();
void Record(Kind kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

} // namespace pmtrace
