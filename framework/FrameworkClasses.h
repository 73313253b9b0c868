// The framework's window classes.
#pragma once

#include "platform/win.h"

// Registers the framework's control classes; false when one cannot be
// registered. A class registered before takes the new definition.
bool RegisterFrameworkClasses(HAB hab);
