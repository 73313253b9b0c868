// The list of built-in control classes registered at start; see Controls.h.
#include "pm/controls/Controls.h"

#include "pm/controls/Button.h"

namespace pm::controls
{

void RegisterClasses()
{
    static const bool registered = button::RegisterClass();
    (void)registered;
}

} // namespace pm::controls
