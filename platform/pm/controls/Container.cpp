// The container (WC_CONTAINER).
#include "pm/controls/Container.h"

#include "platform/controls.h"
#include "pm/WindowManager.h"

namespace pm::container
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
    return RegisterSystemClass(WC_CONTAINER, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::container
