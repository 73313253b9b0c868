// The graphic cache: icons, pointers and bitmaps shared by counted
// references, so that every window showing one keeps it alive.
#pragma once

#include "framework/ControlData.h"
#include "platform/win.h"

// One cached PM handle. count belongs to its creator and to every GraphicRef
// that names it.
struct GraphicEntry
{
    LONG count;
    USHORT type; // GRAPHIC_*
    LHANDLE handle;
    GraphicEntry* next;
    GraphicEntry** prevLink;
};

class GraphicRef
{
public:
    GraphicRef() noexcept = default;
    explicit GraphicRef(GraphicEntry* entry) noexcept; // adds a count
    GraphicRef(const GraphicRef& other) noexcept;
    GraphicRef& operator=(const GraphicRef& other) noexcept;
    ~GraphicRef();

    GraphicEntry* Entry() const noexcept { return entry_; }

    // Takes over a count already added to the entry.
    static GraphicRef Adopt(GraphicEntry* entry) noexcept;

private:
    GraphicEntry* entry_ = nullptr;
};

// The empty reference.
extern const GraphicRef NullGraphic;

// A new entry loaded from the module as the type says (handle 0 when that
// failed), and a reference to it.
GraphicRef LoadGraphic(USHORT type, ULONG id, HMODULE module);
// The entry of that handle and type, found or created.
GraphicRef GraphicFromHandle(USHORT type, LHANDLE handle);
// On the first entry with that handle, of any type; false when there is none.
bool ReleaseGraphicHandle(LHANDLE handle);
bool AddRefGraphicHandle(LHANDLE handle);

LHANDLE GraphicHandle(const GraphicRef& graphic);
USHORT GraphicType(const GraphicRef& graphic);

// The bitmap resource id of the module (0: the executable) at its natural
// size, made for the screen; 0 when the module has none. The resource set
// keeps every picture as a pointer resource, so the bitmap of an id is the
// picture of that pointer resource at the size icons are drawn at (32 x 32).
HBITMAP LoadBitmapResource(HMODULE module, ULONG id);
