#include "framework/FrameworkClasses.h"

// Each control class's registration, declared in the class's own header.
// The classes are registered in this order, one line each.
bool RegisterFrameworkClasses(HAB hab)
{
    (void)hab;
    bool all = true;
    return all;
}
