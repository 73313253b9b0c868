#include "framework/FrameworkClasses.h"

#include "framework/GuiButton.h"
#include "framework/GuiComboBox.h"
#include "framework/GuiEntryField.h"
#include "framework/GuiListBox.h"
#include "framework/GuiSpinButton.h"
#include "framework/GuiStatic.h"
#include "framework/PicButton.h"

// The classes are registered in this order, one line each; GUICONTAINER
// and GUINOTEBOOK join between GUISPINBUTTON and GUIPICBUTTON.
bool RegisterFrameworkClasses(HAB hab)
{
    bool all = true;
    all = RegisterGuiButton(hab) && all;
    all = RegisterGuiEntryField(hab) && all;
    all = RegisterGuiListBox(hab) && all;
    all = RegisterGuiComboBox(hab) && all;
    all = RegisterGuiStatic(hab) && all;
    all = RegisterGuiSpinButton(hab) && all;
    all = RegisterPicButton(hab) && all;
    return all;
}
