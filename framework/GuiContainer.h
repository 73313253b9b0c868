// The container class GUICONTAINER and its record and column operations.
#pragma once

#include "platform/win.h"

// Registers GUICONTAINER on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiContainer(HAB hab);
