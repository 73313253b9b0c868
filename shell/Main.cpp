// The entry point of Tandrel.
#include "shell/Application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// The desktop driver is not part of this build yet: without it the windows
// would live on the headless driver, where nobody can see or answer them.
// TANDREL_DRIVER=headless runs the program there on purpose.
bool HasScreen()
{
    const char* driver = std::getenv("TANDREL_DRIVER");
    return driver != nullptr && std::strcmp(driver, "headless") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!HasScreen())
    {
        std::fputs("Tandrel 1.3: this build has no desktop display driver yet, so there is "
                   "no window to show.\n",
                   stderr);
        return 0;
    }
    return RunApplication(argc, argv);
}
