#include "framework/GuiContainer.h"

BOOL RegisterGuiContainer(HAB hab)
{
    (void)hab;
    return TRUE;
}
