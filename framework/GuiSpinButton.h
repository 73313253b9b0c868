// The spin-button class GUISPINBUTTON.
#pragma once

#include "platform/win.h"

inline constexpr PCSZ kGuiSpinButtonClass = "GUISPINBUTTON";

// Registers GUISPINBUTTON on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiSpinButton(HAB hab);
