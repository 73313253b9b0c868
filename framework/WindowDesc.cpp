/*
 * Keeps a process-wide list of window descriptors and takes dialog resources through load, modal
 * run and destruction. A descriptor enters the list in its constructor and leaves it in its
 * destructor, or earlier through DropThreadDescs; a mutex semaphore guards the list. LoadWindow
 * creates the window, hangs a FrameRecord on it, puts FrameProc in front of its procedure and
 * fills in the descriptor's handles last. RunWindow, DismissWindow and the other calls work on
 * those handles, and a handle of 0 means there is no window. FrameProc answers a few messages
 * itself and hands the rest to the procedure it replaced, until WM_DESTROY takes the record away.
 */
#include "framework/WindowDesc.h"

#include "foundation/Thread.h"
#include "framework/FrameworkMessages.h"
#include "platform/hm.h"
#include "shell/Application.h"
#include "shell/Status.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

namespace
{

// ---- the descriptor list ---------------------------------------------------

DescListEntry* gDescriptors = nullptr;

// Holds the list mutex for the length of a scope. The request can fail, so users test Held()
// before touching the list, and the destructor releases the semaphore only if it was obtained.
class DescListLock
{
public:
    DescListLock() noexcept
        : held_(DosRequestMutexSem(DescriptorListMutex(), SEM_INDEFINITE_WAIT) == NO_ERROR)
    {
    }
    ~DescListLock()
    {
        if (held_)
        {
            DosReleaseMutexSem(DescriptorListMutex());
        }
    }
    DescListLock(const DescListLock&) = delete;
    DescListLock& operator=(const DescListLock&) = delete;

    bool Held() const noexcept { return held_; }

private:
    bool held_;
};

void CurrentProcessAndThread(PID& process, TID& thread)
{
    TIB* tib = nullptr;
    PIB* pib = nullptr;
    process = 0;
    thread = 0;
    // If the query fails, both ids stay 0.
    if (DosGetInfoBlocks(&tib, &pib) == NO_ERROR)
    {
        process = pib->pib_ulpid;
        thread = tib->tib_ptib2->tib2_ultid;
    }
}

// The caller must hold the list lock. prevLink is the address of the pointer that leads to this
// entry, either gDescriptors or the next field of the entry before it, so the head needs no case
// of its own. The entry is deleted and must not be read afterwards.
void UnlinkLocked(DescListEntry* entry)
{
    *entry->prevLink = entry->next;
    if (entry->next != nullptr)
    {
        entry->next->prevLink = entry->prevLink;
    }
    delete entry;
}

// Puts a new entry at the head of the list. If memory or the lock cannot be had, the descriptor
// simply stays unlisted: it still works, but searches by window do not find it.
void Link(WindowDesc* desc)
{
    auto* entry = new (std::nothrow) DescListEntry{};
    if (entry == nullptr)
    {
        return;
    }
    CurrentProcessAndThread(entry->process, entry->thread);
    entry->desc = desc;
    DescListLock lock;
    if (!lock.Held())
    {
        delete entry;
        return;
    }
    entry->next = gDescriptors;
    entry->prevLink = &gDescriptors;
    if (gDescriptors != nullptr)
    {
        // The old head is now reached through the new entry's next field, so its back link must
        // move there from gDescriptors; otherwise unlinking it later would overwrite the head
        // pointer.
        gDescriptors->prevLink = &entry->next;
    }
    gDescriptors = entry;
}

// Takes the lock itself, unlike UnlinkLocked. Finding no entry is normal, since Link may have
// failed or DropThreadDescs may already have removed it.
void Unlink(const WindowDesc* desc)
{
    DescListLock lock;
    if (!lock.Held())
    {
        return;
    }
    for (DescListEntry* entry = gDescriptors; entry != nullptr; entry = entry->next)
    {
        if (entry->desc == desc)
        {
            UnlinkLocked(entry);
            return;
        }
    }
}

// The caller must hold the list lock. Link adds at the head, so the newest entry wins: if a
// descriptor and a later copy of it hold the same handle, the copy is found.
DescListEntry* FindLocked(HWND hwnd)
{
    for (DescListEntry* entry = gDescriptors; entry != nullptr; entry = entry->next)
    {
        if (entry->desc->hwnd == hwnd)
        {
            return entry;
        }
    }
    return nullptr;
}

// The array is cleared first and at most 23 characters are copied, so the name is zero-terminated;
// a name of 30 characters keeps its first 23. A null name gives an empty one.
void CopyTypeName(WindowDesc& desc, PCSZ typeName)
{
    std::memset(desc.typeName, 0, sizeof(desc.typeName));
    if (typeName != nullptr)
    {
        std::strncpy(desc.typeName, typeName, sizeof(desc.typeName) - 1);
    }
}

bool HasType(const WindowDesc& desc, PCSZ typeName)
{
    return std::strcmp(desc.typeName, typeName) == 0;
}

WindowDesc Named(PCSZ typeName)
{
    WindowDesc desc;
    CopyTypeName(desc, typeName);
    return desc;
}

// ---- loading ---------------------------------------------------------------

bool QuitWaiting()
{
    QMSG qmsg{};
    // PM_NOREMOVE leaves the WM_QUIT in the queue, so the message loop further out still receives
    // it.
    return WinPeekMsg(GetApplication()->AnchorBlock, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE) !=
           FALSE;
}

int NotCreated()
{
    return ShowRuntimeError(ErrWindowNotCreated, 0, nullptr);
}

// Takes a snapshot of the direct children. The enumeration is closed before the caller starts
// changing owners.
std::vector<HWND> ChildrenOf(HWND hwnd)
{
    std::vector<HWND> children;
    const HENUM henum = WinBeginEnumWindows(hwnd);
    for (HWND child = WinGetNextWindow(henum); child != 0; child = WinGetNextWindow(henum))
    {
        children.push_back(child);
    }
    WinEndEnumWindows(henum);
    return children;
}

// The windows that hold a frame record. Another window's procedure may sit
// in front of FrameProc (a notebook watches its pages so), so the record is
// found through this list, not through the window's procedure.
std::mutex& RecordWindowsLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_set<HWND>& RecordWindows()
{
    // Allocated on first use and never deleted, so the set is not torn down by static destruction
    // at exit.
    static auto* windows = new std::unordered_set<HWND>;
    return *windows;
}

// False if no memory is left for the record. The record goes into QWL_USER before the subclassing,
// because FrameProc reads it from there on every message.
bool InstallFrameRecord(HWND hwnd)
{
    auto* record = new (std::nothrow) FrameRecord{};
    if (record == nullptr)
    {
        return false;
    }
    record->id = WinQueryWindowUShort(hwnd, QWS_ID);
    WinSetWindowPtr(hwnd, QWL_USER, record);
    record->replacedProc = WinSubclassWindow(hwnd, FrameProc);
    std::lock_guard lock(RecordWindowsLock());
    RecordWindows().insert(hwnd);
    return true;
}

// For a frame the controls sit in its FID_CLIENT child; any other type is its own client.
HWND ClientOf(const WindowDesc& desc, HWND hwnd)
{
    return HasType(desc, kFrameType) ? WinWindowFromID(hwnd, FID_CLIENT) : hwnd;
}

// Controls send their notifications to their owner, so with this the client receives them.
void OwnChildrenBy(HWND client)
{
    for (HWND child : ChildrenOf(client))
    {
        WinSetOwner(child, client);
    }
}

// Menu, accelerator table and icon are looked up under the same module and id as the dialog
// itself. Each is optional, and a missing one is passed over without a message.
void AttachMenu(HWND hwnd, const WindowDesc& desc)
{
    if (WinLoadMenu(hwnd, desc.module, desc.id) == 0)
    {
        return;
    }
    const HWND menu = WinWindowFromID(hwnd, FID_MENU);
    WinSubclassWindow(menu, MenuSubclassProc);
    // The menu was created before MenuSubclassProc was in place, so WM_CREATE is sent again to let
    // that procedure see it.
    WinSendMsg(menu, WM_CREATE, nullptr, nullptr);
}

void AttachAccelerators(HWND hwnd, const WindowDesc& desc)
{
    const HAB hab = GetApplication()->AnchorBlock;
    const HACCEL accel = WinLoadAccelTable(hab, desc.module, desc.id);
    if (accel != 0)
    {
        WinSetAccelTable(hab, accel, hwnd);
    }
}

void AttachIcon(HWND hwnd, const WindowDesc& desc)
{
    const HPOINTER icon = WinLoadPointer(HWND_DESKTOP, desc.module, desc.id);
    if (icon != 0)
    {
        WinSendMsg(hwnd, WM_SETICON, MPFROMHWND(icon), nullptr);
    }
}

// Leaves in QWL_HWNDFOCUSSAVE the window that RunWindow will give the focus to: the first tab
// stop, or the client itself if there is none.
void SaveFirstTabItem(HWND hwnd, HWND client)
{
    HWND first = WinEnumDlgItem(client, 0, EDI_FIRSTTABITEM);
    if (first == 0)
    {
        first = client;
    }
    WinSetWindowULong(hwnd, QWL_HWNDFOCUSSAVE, first);
}

// Windows of other threads that the window owns are let go before it is
// destroyed, so that they live on.
void ReleaseForeignOwned(const WindowDesc& desc)
{
    PID process = 0;
    TID thread = 0;
    WinQueryWindowProcess(desc.hwnd, &process, &thread);
    for (HWND top : ChildrenOf(HWND_DESKTOP))
    {
        if (top == desc.hwnd)
        {
            continue;
        }
        const HWND owner = WinQueryWindow(top, QW_OWNER);
        // The client counts as well as the window, because LoadWindow makes the owner's client the
        // owner of what it loads.
        if (owner == 0 || (owner != desc.hwnd && owner != desc.client))
        {
            continue;
        }
        PID topProcess = 0;
        TID topThread = 0;
        WinQueryWindowProcess(top, &topProcess, &topThread);
        // Thread ids are unique only within a process, so both ids are compared. Windows of the
        // same thread keep their owner.
        if (topProcess != process || topThread != thread)
        {
            WinSetOwner(top, 0);
        }
    }
}

// ---- the frame procedure ---------------------------------------------------

// Asks the window to choose its help library; the default one when it does
// not.
void SelectHelp(HWND hwnd)
{
    Application& app = *GetApplication();
    WinSendMsg(app.HelpInstance, HM_SET_ACTIVE_WINDOW, MPFROMHWND(hwnd), MPFROMHWND(hwnd));
    if (LONGFROMMR(WinSendMsg(hwnd, WM_GUISELECTHELP, nullptr, nullptr)) == 0)
    {
        SetHelpLibrary(app.DefaultHelpLibrary, 0);
    }
}

bool IsFrameControl(USHORT id, const FrameRecord& record)
{
    return id == FID_SYSMENU || id == FID_TITLEBAR || id == FID_MINMAX || id == record.id;
}

// Passes a change in the frame's visibility on to its client as WM_SHOW. A move or resize carries
// neither flag and sends nothing.
void ShowClientWithFrame(HWND hwnd, MPARAM mp1)
{
    const HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    const auto* swp = static_cast<const SWP*>(mp1);
    if (client == 0 || swp == nullptr)
    {
        return;
    }
    if ((swp->fl & SWP_SHOW) != 0)
    {
        WinSendMsg(client, WM_SHOW, MPFROMSHORT(TRUE), nullptr);
    }
    if ((swp->fl & SWP_HIDE) != 0)
    {
        WinSendMsg(client, WM_SHOW, MPFROMSHORT(FALSE), nullptr);
    }
}

// The record goes with the window, however the window goes; what the window
// hears after this reaches the replaced procedure directly.
MRESULT DestroyFrame(HWND hwnd, FrameRecord* record, MPARAM mp1, MPARAM mp2)
{
    // Copied out first, since the record is deleted before the last call.
    const PFNWP replaced = record->replacedProc;
    WinSubclassWindow(hwnd, replaced);
    WinSetWindowPtr(hwnd, QWL_USER, nullptr);
    {
        std::lock_guard lock(RecordWindowsLock());
        // The window leaves the set before the record is deleted, so FrameRecordOf cannot hand out
        // a freed record. The lock is dropped before the replaced procedure runs.
        RecordWindows().erase(hwnd);
    }
    delete record;
    return replaced(hwnd, WM_DESTROY, mp1, mp2);
}

} // namespace

WindowDesc DesktopDesc = Named("Desktop");
WindowDesc ObjectDesc = Named("Object");
WindowDesc NullDesc;

// ---- descriptors -----------------------------------------------------------

WindowDesc::WindowDesc() noexcept
    : typeName{}, id(0), hwnd(0), client(0), parent(0), proc(nullptr), module(0)
{
    Link(this);
}

// The list stores addresses, so the copy needs an entry of its own. That entry carries the copying
// thread's ids and no remembered focus.
WindowDesc::WindowDesc(const WindowDesc& other) noexcept
    : id(other.id), hwnd(other.hwnd), client(other.client), parent(other.parent), proc(other.proc),
      module(other.module)
{
    std::memcpy(typeName, other.typeName, sizeof(typeName));
    Link(this);
}

WindowDesc& WindowDesc::operator=(const WindowDesc& other) noexcept
{
    // Source and target of memcpy must not overlap, which they would on self-assignment. The list
    // entry needs no change, as the object's address stays the same.
    if (this != &other)
    {
        std::memcpy(typeName, other.typeName, sizeof(typeName));
        id = other.id;
        hwnd = other.hwnd;
        client = other.client;
        parent = other.parent;
        proc = other.proc;
        module = other.module;
    }
    return *this;
}

WindowDesc::~WindowDesc()
{
    Unlink(this);
}

// Resets the parent to the desktop, so a caller that wants another parent sets it after this call.
// The handle in hwnd is left as it is.
void InitWindowDesc(WindowDesc& desc, USHORT id, PCSZ typeName, PFNWP proc, HMODULE module)
{
    desc.id = id;
    desc.module = module;
    desc.proc = proc;
    desc.parent = HWND_DESKTOP;
    CopyTypeName(desc, typeName);
    // Must follow CopyTypeName, because ClientOf decides by the type name.
    desc.client = ClientOf(desc, desc.hwnd);
}

int LoadWindow(WindowDesc& desc, const WindowDesc& owner)
{
    if (QuitWaiting())
    {
        return 0;
    }
    desc.hwnd = 0;
    const bool frame = HasType(desc, kFrameType);
    // A frame gets no dialog procedure here; for other types desc.proc is the one. The
    // descriptor's address travels as the creation data, which a dialog procedure receives in mp2
    // of WM_INITDLG. While this call runs, desc.hwnd is still 0.
    const HWND hwnd = WinLoadDlg(desc.parent, owner.client, frame ? nullptr : desc.proc,
                                 desc.module, desc.id, &desc);
    if (hwnd == 0)
    {
        return ShowRuntimeError(ErrWindowLoadFailed,
                                static_cast<LONG>(WinGetLastError(GetApplication()->AnchorBlock)),
                                nullptr);
    }
    if (!InstallFrameRecord(hwnd))
    {
        return ShowRuntimeError(ErrWindowLoadFailed, 0, nullptr);
    }
    const HWND client = ClientOf(desc, hwnd);
    if (frame)
    {
        OwnChildrenBy(client);
    }
    AttachMenu(hwnd, desc);
    AttachAccelerators(hwnd, desc);
    AttachIcon(hwnd, desc);
    // Sent after the menu is attached, so that the frame lays itself out again with it.
    WinSendMsg(hwnd, WM_UPDATEFRAME, nullptr, nullptr);
    if (frame || HasType(desc, kDialogType))
    {
        SaveFirstTabItem(hwnd, client);
    }
    desc.hwnd = hwnd;
    desc.client = client;
    // Comes after both handles are stored, so the handler can already use the descriptor.
    WinSendMsg(client, WM_GUIWINDOWLOADED, nullptr, nullptr);
    return 1;
}

// Shows and activates the window, then runs its modal loop until it is dismissed. The window still
// exists afterwards and can be run again or destroyed.
SHORT RunWindow(WindowDesc& desc)
{
    if (desc.hwnd == 0)
    {
        return static_cast<SHORT>(NotCreated());
    }
    const HWND hwnd = desc.hwnd;
    // WinDismissDlg sets FF_DLGDISMISSED. Left over from an earlier run, it would end the new
    // modal loop at once.
    WinSetWindowUShort(
        hwnd, QWS_FLAGS,
        static_cast<USHORT>(WinQueryWindowUShort(hwnd, QWS_FLAGS) & ~FF_DLGDISMISSED));
    WinShowWindow(hwnd, TRUE);
    const HWND focus = WinQueryWindowULong(hwnd, QWL_HWNDFOCUSSAVE);
    // The saved handle is read and cleared before the activation, and the focus is then set
    // explicitly, so each saved value is used for one run.
    WinSetWindowULong(hwnd, QWL_HWNDFOCUSSAVE, 0);
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
    if (focus != 0)
    {
        WinSetFocus(HWND_DESKTOP, focus);
    }
    return static_cast<SHORT>(WinProcessDlg(hwnd));
}

int DestroyLoadedWindow(WindowDesc& desc)
{
    if (desc.hwnd == 0)
    {
        return NotCreated();
    }
    // Has to come before the destruction, as it asks for the window's process and thread and
    // compares owners with its handles.
    ReleaseForeignOwned(desc);
    // The frame procedure frees the record as the window goes.
    WinDestroyWindow(desc.hwnd);
    // With both handles at 0, a second call reports that there is no window instead of destroying
    // a stale handle.
    desc.hwnd = 0;
    desc.client = 0;
    return 1;
}

SHORT RunDialog(WindowDesc& desc, const WindowDesc& owner)
{
    if (LoadWindow(desc, owner) == 0)
    {
        return -1;
    }
    const SHORT result = RunWindow(desc);
    DestroyLoadedWindow(desc);
    return result;
}

// Ends the modal loop with the result but does not destroy the window. A negative result survives
// the casts: -1 travels as 65535 and RunWindow turns it back into -1.
int DismissWindow(WindowDesc& desc, SHORT result)
{
    if (desc.hwnd == 0)
    {
        return NotCreated();
    }
    return WinDismissDlg(desc.hwnd, static_cast<USHORT>(result)) != FALSE ? 1 : 0;
}

int ActivateWindow(WindowDesc& desc)
{
    if (desc.hwnd == 0)
    {
        return NotCreated();
    }
    if (!WinIsWindowVisible(desc.hwnd))
    {
        WinShowWindow(desc.hwnd, TRUE);
    }
    return WinSetActiveWindow(HWND_DESKTOP, desc.hwnd) != FALSE ? 1 : 0;
}

int FocusWindow(WindowDesc& desc)
{
    if (desc.hwnd == 0)
    {
        return NotCreated();
    }
    return WinSetFocus(HWND_DESKTOP, desc.hwnd) != FALSE ? 1 : 0;
}

// The coordinates are relative to the window's own lower-left corner, not to the screen. A client
// rectangle from 4 to 296 across gives x = 4 and width = 292. Without a window the four outputs
// are left untouched.
int QueryClientRect(WindowDesc& desc, LONG& x, LONG& y, LONG& width, LONG& height)
{
    if (desc.hwnd == 0)
    {
        return NotCreated();
    }
    RECTL rect{};
    WinQueryWindowRect(desc.hwnd, &rect);
    const BOOL result = WinCalcFrameRect(desc.hwnd, &rect, TRUE);
    x = rect.xLeft;
    y = rect.yBottom;
    width = rect.xRight - rect.xLeft;
    height = rect.yTop - rect.yBottom;
    return result != FALSE ? 1 : 0;
}

// The lock covers the search, not the caller's later use of the entry.
DescListEntry* FindDescByWindow(HWND hwnd)
{
    DescListLock lock;
    return lock.Held() ? FindLocked(hwnd) : nullptr;
}

// Frees the entries, not the descriptors. Those stay usable, but FindDescByWindow no longer finds
// them, and their destructors find nothing to unlink.
void DropThreadDescs()
{
    PID process = 0;
    TID thread = 0;
    CurrentProcessAndThread(process, thread);
    DescListLock lock;
    if (!lock.Held())
    {
        DosBeep(2000, 100);
        return;
    }
    DescListEntry* entry = gDescriptors;
    while (entry != nullptr)
    {
        if (entry->thread == thread && entry->process == process)
        {
            UnlinkLocked(entry);
            // The entry just removed is freed, so its next field is gone and the walk starts over
            // from the head.
            entry = gDescriptors;
            continue;
        }
        entry = entry->next;
    }
}

// Does nothing if the window has no entry or the lock cannot be had.
void RememberFocus(HWND hwnd, HWND focus)
{
    DescListLock lock;
    if (DescListEntry* entry = lock.Held() ? FindLocked(hwnd) : nullptr)
    {
        entry->focus = focus;
    }
}

HWND RememberedFocus(HWND hwnd)
{
    DescListLock lock;
    const DescListEntry* entry = lock.Held() ? FindLocked(hwnd) : nullptr;
    return entry != nullptr ? entry->focus : 0;
}

// ---- the frame procedure ---------------------------------------------------

FrameRecord* FrameRecordOf(HWND hwnd)
{
    {
        // Membership is checked before the window word is read, because another window may keep
        // something of its own in QWL_USER.
        std::lock_guard lock(RecordWindowsLock());
        if (RecordWindows().count(hwnd) == 0)
        {
            return nullptr;
        }
    }
    return static_cast<FrameRecord*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

// A case that ends in break goes on to the replaced procedure; one that returns is answered here
// alone.
MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* record = static_cast<FrameRecord*>(WinQueryWindowPtr(hwnd, QWL_USER));
    // replacedProc is still null while WinSubclassWindow is installing this procedure, so a
    // message arriving then gets the default handling.
    if (record == nullptr || record->replacedProc == nullptr)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    const Application& app = *GetApplication();
    switch (msg)
    {
    case WM_ACTIVATE:
        if (app.HelpInstance != 0)
        {
            if (SHORT1FROMMP(mp1) != 0)
            {
                SelectHelp(hwnd);
            }
            else
            {
                // On deactivation the help instance is told to forget the window.
                WinSendMsg(app.HelpInstance, HM_SET_ACTIVE_WINDOW, nullptr, nullptr);
            }
        }
        break;
    case WM_INITMENU:
        if (app.HelpInstance != 0)
        {
            SelectHelp(hwnd);
        }
        break;
    case WM_CONTROLPOINTER:
        if (IsFrameControl(SHORT1FROMMP(mp1), *record))
        {
            // mp2 is the pointer the system proposes, so over the frame's own controls it stays
            // unchanged.
            return mp2;
        }
        break;
    case WM_WINDOWPOSCHANGED:
        ShowClientWithFrame(hwnd, mp1);
        break;
    case WM_QUERYHELPINFO:
        return MRFROMLONG(static_cast<LONG>(app.HelpInstance));
    case WM_GUIQUERYQUIT:
        // Whether the program may quit is its client's to say.
        if (const HWND client = WinWindowFromID(hwnd, FID_CLIENT))
        {
            return WinSendMsg(client, msg, mp1, mp2);
        }
        break;
    case WM_GUIDATAINDEX:
        return MRFROM2SHORT(kNoFrameworkData, 1);
    case WM_DESTROY:
        return DestroyFrame(hwnd, record, mp1, mp2);
    default:
        break;
    }
    return record->replacedProc(hwnd, msg, mp1, mp2);
}
