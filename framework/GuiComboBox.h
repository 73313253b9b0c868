// The combination-box class GUICOMBOBOX.
#pragma once

#include "platform/win.h"

inline constexpr PCSZ kGuiComboBoxClass = "GUICOMBOBOX";

// Registers GUICOMBOBOX on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiComboBox(HAB hab);
