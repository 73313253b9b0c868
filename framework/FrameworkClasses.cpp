#include "framework/FrameworkClasses.h"

#include "framework/GuiButton.h"
#include "framework/GuiComboBox.h"
#include "framework/GuiContainer.h"
#include "framework/GuiEntryField.h"
#include "framework/GuiListBox.h"
#include "framework/GuiNotebook.h"
#include "framework/GuiSpinButton.h"
#include "framework/GuiStatic.h"
#include "framework/PicButton.h"

// The classes are registered in this order, one line each.
bool RegisterFrameworkClasses(HAB hab)
{
    bool all = true;
    all = RegisterGuiButton(hab) && all;
    all = RegisterGuiEntryField(hab) && all;
    all = RegisterGuiListBox(hab) && all;
    all = RegisterGuiComboBox(hab) && all;
    all = RegisterGuiStatic(hab) && all;
    all = RegisterGuiSpinButton(hab) && all;
    all = RegisterGuiContainer(hab) && all;
    all = RegisterGuiNotebook(hab) && all;
    all = RegisterPicButton(hab) && all;
    return all;
}
