// The search thread: Go! starts it, Stop asks it to stop, and its end brings
// the Search page back to idle with the final message.
#pragma once

#include "foundation/String.h"
#include "foundation/Thread.h"
#include "platform/win.h"

extern ThreadRef searchThread;  // the thread of the most recent search
extern String patternSeparator; // "|", between name patterns

// The Search page's Go! and Stop buttons.
void StartSearch(HWND page);
void StopSearch(HWND page);
// Before the windows go: a running search is asked to stop and waited for
// (at most two seconds, as Go! waits), so that it does not work on windows
// that are gone.
void StopSearchForClosing(HWND page);
// What the search thread runs.
void SearchThreadProc();
// WM_GUITHREADENDED on the Search page: mp1 the thread, mp2 its exit code.
void SearchThreadEnded(HWND page, MPARAM mp1, MPARAM mp2);
