// The flag that keeps a change the desktop made from going back to it.
#include "pm/InputInternal.h"

namespace pm
{
namespace
{

thread_local bool tApplyingDesktopChange = false;

} // namespace

bool ApplyingDesktopChange()
{
    return tApplyingDesktopChange;
}

DesktopChangeScope::DesktopChangeScope(bool fromDesktop) : previous_(tApplyingDesktopChange)
{
    tApplyingDesktopChange = fromDesktop;
}

DesktopChangeScope::~DesktopChangeScope()
{
    tApplyingDesktopChange = previous_;
}

} // namespace pm
