// The notebook class GUINOTEBOOK and its page operations.
#pragma once

#include "platform/win.h"

// Registers GUINOTEBOOK on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiNotebook(HAB hab);
