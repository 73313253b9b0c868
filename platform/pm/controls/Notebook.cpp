// The notebook (WC_NOTEBOOK).
#include "pm/controls/Notebook.h"

#include "platform/controls.h"
#include "pm/WindowManager.h"

namespace pm::notebook
{
namespace
{

constexpr ULONG kWindowData = 8;

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

bool RegisterClass()
{
    return RegisterSystemClass(WC_NOTEBOOK, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::notebook
