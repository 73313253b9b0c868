// The entry-field class GUIENTRYFIELD.
#pragma once

#include "platform/win.h"

inline constexpr PCSZ kGuiEntryFieldClass = "GUIENTRYFIELD";

// Registers GUIENTRYFIELD on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiEntryField(HAB hab);
