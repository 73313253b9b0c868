#include "finder/SearchThread.h"

ThreadRef searchThread;
String patternSeparator("|");

void StartSearch(HWND /*page*/) {}

void StopSearch(HWND /*page*/) {}

void SearchThreadProc() {}

void SearchThreadEnded(HWND /*page*/, MPARAM /*mp1*/, MPARAM /*mp2*/) {}
