// The Window List: WinAddSwitchEntry and WinRemoveSwitchEntry.
//
// Each entry names a window; the driver shows a title for the entry's top-
// level window. When several visible entries name the same top-level window,
// the newest one's title is shown.
#include "common/HandleTable.h"
#include "driver/Driver.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "pm/WindowManager.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace pm
{
namespace
{

struct SwitchEntry
{
    HSWITCH handle = 0;
    HWND top = 0;
    std::string title;
    bool visible = true;
    unsigned long long order = 0; // newer entries have higher numbers
};

platform::HandleTable<SwitchEntry>& Entries()
{
    static auto* table = new platform::HandleTable<SwitchEntry>(platform::HandleKind::Other);
    return *table;
}

// Adding and removing entries and telling the driver happen in one piece, so
// the driver always hears the outcome of the last change.
std::mutex& ListLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

unsigned long long gNextOrder = 1; // guarded by ListLock

// The title in the control block: up to its zero byte, never past the field,
// not cut inside a character.
std::string TitleOf(const SWCNTRL& control)
{
    const std::size_t length = strnlen(control.szSwtitle, sizeof control.szSwtitle);
    const std::string_view text(control.szSwtitle, length);
    return std::string(text.substr(0, CutAtCharacter(text, MAXNAMEL)));
}

// What the Window List shows for the top-level window now: the newest visible
// entry's title, or nothing.
std::string ShownTitleLocked(HWND top)
{
    std::string title;
    unsigned long long newest = 0;
    for (const std::shared_ptr<SwitchEntry>& entry : Entries().Snapshot())
    {
        if (entry->top == top && entry->visible && entry->order > newest)
        {
            newest = entry->order;
            title = entry->title;
        }
    }
    return title;
}

} // namespace
} // namespace pm

using namespace pm;

HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl)
{
    if (pswctl == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    const HWND top = pswctl->hwnd != 0 ? TopLevelOf(pswctl->hwnd) : 0;
    if (top == 0 || Resolve(pswctl->hwnd) == DesktopHandle() ||
        Resolve(pswctl->hwnd) == ObjectHandle())
    {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    try
    {
        auto entry = std::make_shared<SwitchEntry>();
        entry->top = top;
        entry->title = TitleOf(*pswctl);
        entry->visible = (pswctl->uchVisibility & SWL_INVISIBLE) == 0;
        std::lock_guard lock(ListLock());
        entry->order = gNextOrder++;
        entry->handle = Entries().Add(entry);
        if (entry->handle != 0)
        {
            platform::driver::Current().SetSwitchEntry(top, ShownTitleLocked(top));
        }
        return entry->handle;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

ULONG WinRemoveSwitchEntry(HSWITCH hsw)
{
    try
    {
        std::lock_guard lock(ListLock());
        std::shared_ptr<SwitchEntry> entry = Entries().Remove(hsw);
        if (!entry)
        {
            return ERROR_INVALID_HANDLE;
        }
        platform::driver::Current().SetSwitchEntry(entry->top, ShownTitleLocked(entry->top));
        return NO_ERROR;
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
