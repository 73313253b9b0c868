// GUICOMBOBOX: the combination box with the framework's protocol and the
// list properties of a list box; its text is its entry field's.
#include "framework/GuiComboBox.h"

#include "framework/FrameworkMessages.h"
#include "framework/GuiListBox.h"
#include "framework/Superclass.h"

namespace
{

Superclass gClass{.name = kGuiComboBoxClass, .baseName = WC_COMBOBOX, .typeName = "Combobox"};

MRESULT GuiComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_GUIGETPROPERTY:
        return GetListProperty(gClass, hwnd, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetListProperty(gClass, hwnd, mp1, mp2);
    default:
        break;
    }
    return SuperclassProc(gClass, hwnd, msg, mp1, mp2);
}

} // namespace

BOOL RegisterGuiComboBox(HAB hab)
{
    return RegisterSuperclass(hab, gClass, GuiComboBoxProc);
}
