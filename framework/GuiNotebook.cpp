#include "framework/GuiNotebook.h"

BOOL RegisterGuiNotebook(HAB hab)
{
    (void)hab;
    return TRUE;
}
