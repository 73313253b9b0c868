#include "driver/Driver.h"

#include "driver/headless/Headless.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform::driver
{
namespace
{

std::mutex& InstallLock()
{
    static std::mutex lock;
    return lock;
}

// Every driver ever installed stays here, so a call that is still running in
// a replaced driver ends safely.
std::vector<std::shared_ptr<Driver>>& Installed()
{
    static std::vector<std::shared_ptr<Driver>> drivers;
    return drivers;
}

std::atomic<Driver*> gCurrent{nullptr};

} // namespace

Driver& Current()
{
    if (Driver* driver = gCurrent.load(std::memory_order_acquire))
    {
        return *driver;
    }
    std::lock_guard lock(InstallLock());
    if (gCurrent.load(std::memory_order_relaxed) == nullptr)
    {
        Installed().push_back(headless::Make());
        gCurrent.store(Installed().back().get(), std::memory_order_release);
    }
    return *gCurrent.load(std::memory_order_relaxed);
}

void Install(std::shared_ptr<Driver> driver)
{
    if (!driver)
    {
        return;
    }
    std::lock_guard lock(InstallLock());
    Installed().push_back(std::move(driver));
    gCurrent.store(Installed().back().get(), std::memory_order_release);
}

} // namespace platform::driver
