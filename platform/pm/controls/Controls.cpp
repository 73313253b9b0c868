// The list of built-in control classes registered at start; see Controls.h.
#include "pm/controls/Controls.h"

#include "pm/controls/Button.h"

namespace pm::controls
{
namespace
{

// One line per class.
bool RegisterEach()
{
    bool all = true;
    all = button::RegisterClass() && all;
    return all;
}

} // namespace

void RegisterClasses()
{
    static const bool registered = RegisterEach();
    (void)registered;
}

} // namespace pm::controls
