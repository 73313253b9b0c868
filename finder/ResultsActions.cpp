#include "finder/ResultsActions.h"

SHORT renameActive = 0;
PRECORDCORE dragRecord = nullptr;
char* dragNames = nullptr;
PCSZ* dragList = nullptr;

void EditSelected() {}
void RunSelected() {}
void SelectAllRows() {}
void SelectNoRows() {}

bool ResultsPreHandler(HWND /*hwnd*/, ULONG /*msg*/, MPARAM /*mp1*/, MPARAM /*mp2*/)
{
    return false;
}

void StartDrag(PCNRDRAGINIT /*init*/) {}
void BeginRename() {}
void EndRename(PCNREDITDATA /*data*/) {}
void FreeDragBuffers() {}
