// The headless display driver: no screen. Native windows are records of what
// the window manager asked for, surfaces are still drawn, and the test kit
// reads and answers what a user would see.
#pragma once

#include "driver/Driver.h"

namespace platform::driver::headless
{

std::shared_ptr<Driver> Make();

} // namespace platform::driver::headless
