// The entry point of Tandrel.
#include "driver/Driver.h"
#include "driver/gtk/Gtk.h"
#include "shell/Application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// TANDREL_DRIVER=headless runs the program without a screen, where nobody
// sees its windows: for tests and for trying the start-up.
bool WantsHeadless()
{
    const char* driver = std::getenv("TANDREL_DRIVER");
    return driver != nullptr && std::strcmp(driver, "headless") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (WantsHeadless())
    {
        return RunApplication(argc, argv);
    }
    std::string error;
    std::shared_ptr<platform::driver::Driver> desktop = platform::driver::gtk::Make(error);
    if (!desktop)
    {
        std::fprintf(stderr,
                     "Tandrel 1.3: cannot open the display%s (set DISPLAY or run under a "
                     "desktop session).\n",
                     error.c_str());
        return 1;
    }
    platform::driver::Install(std::move(desktop));
    const int result = RunApplication(argc, argv);
    platform::driver::gtk::Stop(result);
    return result;
}
