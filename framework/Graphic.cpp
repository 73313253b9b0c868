/*
 * Keeps loaded icons, pointers and bitmaps in one linked list of counted entries and destroys a
 * handle when its last count goes. GraphicRef objects hold one count each, and the creator of an
 * entry holds another, which ReleaseGraphicHandle gives back. Every change of a count or of the
 * list is made under the mutex taken by GraphicLock; helpers with Locked in their name expect the
 * caller to hold it.
 */
#include "framework/Graphic.h"

#include "foundation/Thread.h"
#include "platform/gpi.h"

#include <new>

namespace
{

GraphicEntry* gGraphics = nullptr;

// The side of an icon as WinDrawPointer draws it, in logical pixels.
constexpr ULONG kIconSide = 32;

// Holds the mutex for one scope. The request can fail, so users test Held() before touching the
// list, and only a mutex that was obtained is released.
class GraphicLock
{
public:
    GraphicLock() noexcept
        : held_(DosRequestMutexSem(GraphicCacheMutex(), SEM_INDEFINITE_WAIT) == NO_ERROR)
    {
    }
    ~GraphicLock()
    {
        if (held_)
        {
            DosReleaseMutexSem(GraphicCacheMutex());
        }
    }
    GraphicLock(const GraphicLock&) = delete;
    GraphicLock& operator=(const GraphicLock&) = delete;

    bool Held() const noexcept { return held_; }

private:
    bool held_;
};

void DestroyHandle(USHORT type, LHANDLE handle)
{
    if (handle == 0)
    {
        return;
    }
    switch (type)
    {
    case GRAPHIC_ICON:
    case GRAPHIC_POINTER:
    case GRAPHIC_SYSICON:
    case GRAPHIC_SYSPOINTER:
        WinDestroyPointer(handle);
        break;
    case GRAPHIC_BITMAP:
    case GRAPHIC_SYSBITMAP:
        GpiDeleteBitmap(handle);
        break;
    default:
        break;
    }
}

// prevLink points at whatever pointer leads to this entry, either gGraphics or the next field of
// the entry before, so the head needs no special case.
void Unlink(GraphicEntry* entry)
{
    *entry->prevLink = entry->next;
    if (entry->next != nullptr)
    {
        entry->next->prevLink = entry->prevLink;
    }
}

// Under the lock.
void ReleaseLocked(GraphicEntry* entry)
{
    // The entry is gone once the count reaches 0, so a caller must not use it after this call.
    if (--entry->count > 0)
    {
        return;
    }
    DestroyHandle(entry->type, entry->handle);
    Unlink(entry);
    delete entry;
}

void Release(GraphicEntry* entry)
{
    GraphicLock lock;
    if (entry != nullptr && lock.Held())
    {
        ReleaseLocked(entry);
    }
}

void AddRef(GraphicEntry* entry)
{
    GraphicLock lock;
    if (entry != nullptr && lock.Held())
    {
        ++entry->count;
    }
}

// Under the lock: a new entry with its creator's count, at the head.
GraphicEntry* CreateLocked(USHORT type, LHANDLE handle)
{
    auto* entry = new (std::nothrow) GraphicEntry{1, type, handle, gGraphics, &gGraphics};
    if (entry == nullptr)
    {
        return nullptr;
    }
    // The old head is now reached through the new entry's next field, so its prevLink has to move
    // there from gGraphics.
    if (gGraphics != nullptr)
    {
        gGraphics->prevLink = &entry->next;
    }
    gGraphics = entry;
    return entry;
}

GraphicEntry* FindLocked(LHANDLE handle)
{
    // Compares the handle alone, unlike GraphicFromHandle, which also wants the same type.
    for (GraphicEntry* entry = gGraphics; entry != nullptr; entry = entry->next)
    {
        if (entry->handle == handle)
        {
            return entry;
        }
    }
    return nullptr;
}

LHANDLE LoadHandle(USHORT type, ULONG id, HMODULE module)
{
    switch (type)
    {
    case GRAPHIC_ICON:
    case GRAPHIC_POINTER:
        return WinLoadPointer(HWND_DESKTOP, module, id);
    case GRAPHIC_SYSICON:
    case GRAPHIC_SYSPOINTER:
        // TRUE asks for a copy of the system pointer, which DestroyHandle may later destroy
        // without harming the shared one.
        return WinQuerySysPointer(HWND_DESKTOP, static_cast<LONG>(id), TRUE);
    case GRAPHIC_BITMAP:
        return LoadBitmapResource(module, id);
    case GRAPHIC_SYSBITMAP:
        return WinGetSysBitmap(HWND_DESKTOP, id);
    default:
        return 0;
    }
}

} // namespace

const GraphicRef NullGraphic;

GraphicRef::GraphicRef(GraphicEntry* entry) noexcept : entry_(entry)
{
    AddRef(entry_);
}

GraphicRef::GraphicRef(const GraphicRef& other) noexcept : entry_(other.entry_)
{
    AddRef(entry_);
}

GraphicRef& GraphicRef::operator=(const GraphicRef& other) noexcept
{
    if (other.entry_ != entry_)
    {
        // The new entry is counted before the old one is released; assigning the same entry
        // changes nothing.
        AddRef(other.entry_);
        Release(entry_);
        entry_ = other.entry_;
    }
    return *this;
}

GraphicRef::~GraphicRef()
{
    Release(entry_);
}

// Takes over a count that the caller has already added, so none is added here.
GraphicRef GraphicRef::Adopt(GraphicEntry* entry) noexcept
{
    GraphicRef graphic;
    graphic.entry_ = entry;
    return graphic;
}

GraphicRef LoadGraphic(USHORT type, ULONG id, HMODULE module)
{
    // Loading happens outside the lock. If no entry can be made, the handle has no owner and is
    // destroyed below.
    const LHANDLE handle = LoadHandle(type, id, module);
    GraphicLock lock;
    GraphicEntry* entry = lock.Held() ? CreateLocked(type, handle) : nullptr;
    if (entry == nullptr)
    {
        DestroyHandle(type, handle);
        return GraphicRef();
    }
    // The new entry now stands at 2: one for its creator and one for the returned reference. When
    // the last reference goes it falls to 1, and the handle lives on until ReleaseGraphicHandle.
    ++entry->count;
    return GraphicRef::Adopt(entry);
}

GraphicRef GraphicFromHandle(USHORT type, LHANDLE handle)
{
    GraphicLock lock;
    if (!lock.Held())
    {
        return GraphicRef();
    }
    GraphicEntry* entry = gGraphics;
    while (entry != nullptr && (entry->handle != handle || entry->type != type))
    {
        entry = entry->next;
    }
    if (entry == nullptr)
    {
        // From here on the list owns the handle and will destroy it with the last count. A new
        // entry leaves this function with 2 counts, a known one with just one more than before.
        entry = CreateLocked(type, handle);
    }
    if (entry == nullptr)
    {
        return GraphicRef();
    }
    ++entry->count;
    return GraphicRef::Adopt(entry);
}

bool ReleaseGraphicHandle(LHANDLE handle)
{
    GraphicLock lock;
    if (!lock.Held())
    {
        return false;
    }
    GraphicEntry* entry = FindLocked(handle);
    if (entry != nullptr)
    {
        ReleaseLocked(entry);
    }
    // Only compares the pointer, which may belong to a deleted entry by now; true means the handle
    // was known.
    return entry != nullptr;
}

bool AddRefGraphicHandle(LHANDLE handle)
{
    GraphicLock lock;
    if (!lock.Held())
    {
        return false;
    }
    GraphicEntry* entry = FindLocked(handle);
    if (entry != nullptr)
    {
        ++entry->count;
    }
    return entry != nullptr;
}

LHANDLE GraphicHandle(const GraphicRef& graphic)
{
    return graphic.Entry() != nullptr ? graphic.Entry()->handle : 0;
}

USHORT GraphicType(const GraphicRef& graphic)
{
    return graphic.Entry() != nullptr ? graphic.Entry()->type : 0;
}

HBITMAP LoadBitmapResource(HMODULE module, ULONG id)
{
    const HPOINTER picture = WinLoadPointer(HWND_DESKTOP, module, id);
    if (picture == 0)
    {
        return 0;
    }
    HBITMAP bitmap = 0;
    if (const HPS hps = WinGetScreenPS(HWND_DESKTOP))
    {
        // One plane of 32 bits per pixel, with sides matching the drawn icon.
        const BITMAPINFOHEADER2 header{sizeof(BITMAPINFOHEADER2), kIconSide, kIconSide, 1, 32};
        bitmap = GpiCreateBitmap(hps, &header, 0, nullptr, nullptr);
        if (bitmap != 0 && GpiSetBitmap(hps, bitmap) != HBM_ERROR)
        {
            WinDrawPointer(hps, 0, 0, picture, DP_NORMAL);
            // The bitmap is taken out of the presentation space before that is released, so the
            // caller receives it free for use.
            GpiSetBitmap(hps, 0);
        }
        else if (bitmap != 0)
        {
            GpiDeleteBitmap(bitmap);
            bitmap = 0;
        }
        WinReleasePS(hps);
    }
    // The picture was only a source for drawing and goes whether or not a bitmap was made; the
    // caller owns the bitmap, or gets 0.
    WinDestroyPointer(picture);
    return bitmap;
}
