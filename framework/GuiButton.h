// The button class GUIBUTTON.
#pragma once

#include "platform/win.h"

inline constexpr PCSZ kGuiButtonClass = "GUIBUTTON";

// Registers GUIBUTTON on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiButton(HAB hab);
