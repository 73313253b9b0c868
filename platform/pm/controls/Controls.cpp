// The list of built-in control classes registered at start; see Controls.h.
#include "pm/controls/Controls.h"

#include "pm/controls/Button.h"
#include "pm/controls/ComboBox.h"
#include "pm/controls/Container.h"
#include "pm/controls/EntryField.h"
#include "pm/controls/ListBox.h"
#include "pm/controls/Notebook.h"
#include "pm/controls/ScrollBar.h"
#include "pm/controls/SpinButton.h"
#include "pm/controls/Static.h"

namespace pm::controls
{
namespace
{

// One line per class.
bool RegisterEach()
{
    bool all = true;
    // The call stands left of && so that it runs even after an earlier class failed: one false
    // keeps all false, yet the remaining classes still get registered.
    all = statics::RegisterClass() && all;
    all = button::RegisterClass() && all;
    all = entryfield::RegisterClass() && all;
    all = scrollbar::RegisterClass() && all;
    all = listbox::RegisterClass() && all;
    all = combobox::RegisterClass() && all;
    all = spinbutton::RegisterClass() && all;
    all = notebook::RegisterClass() && all;
    all = container::RegisterClass() && all;
    return all;
}

} // namespace

void RegisterClasses()
{
    // The first caller runs the initializer while other threads arriving here wait for it. A false
    // result is kept as well, so a failed registration is not tried again.
    static const bool registered = RegisterEach();
    (void)registered;
}

} // namespace pm::controls
