// The window procedures every framework window ends in: the shared base
// handler of the framework messages and numbered properties, the default
// procedure of the program's dialogs and clients, and the menu subclass.
#include "framework/FrameworkMessages.h"
#include "shell/Application.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

bool IsDesktop(HWND hwnd)
{
    return hwnd == HWND_DESKTOP || hwnd == WinQueryDesktopWindow(0, 0);
}

void FillDesc(WindowDesc* desc, HWND hwnd, PCSZ typeName, PFNWP proc)
{
    if (desc == nullptr)
    {
        return;
    }
    // Clearing first and copying one byte less than the field keeps the name terminated, even when
    // it is cut short. The module field is not touched.
    std::memset(desc->typeName, 0, sizeof(desc->typeName));
    std::strncpy(desc->typeName, typeName, sizeof(desc->typeName) - 1);
    desc->id = WinQueryWindowUShort(hwnd, QWS_ID);
    desc->hwnd = hwnd;
    desc->client = hwnd;
    desc->parent = WinQueryWindow(hwnd, QW_PARENT);
    desc->proc = proc;
}

// ---- the pointer of a control's framework data -----------------------------

// The slot's window-word index; -1 when the window keeps no framework data.
LONG PointerSlotIndex(HWND hwnd)
{
    // This sends WM_GUIDATAINDEX back to the window itself, so each access to the slot depends on
    // the control's procedure answering it, even during WM_CREATE and WM_DESTROY. With 8-byte
    // pointers kPointerSlot is 8, so a data index of 0 gives slot 8, and kNoFrameworkData gives
    // -1.
    const LONG index = GetDataIndex(hwnd);
    return index < 0 || index == kNoFrameworkData ? -1 : index + kPointerSlot;
}

GraphicRef* PointerOf(HWND hwnd)
{
    const LONG slot = PointerSlotIndex(hwnd);
    return slot < 0 ? nullptr : static_cast<GraphicRef*>(WinQueryWindowPtr(hwnd, slot));
}

HPOINTER HandleOf(const GraphicRef* pointer)
{
    return pointer != nullptr ? GraphicHandle(*pointer) : 0;
}

void ClearPointer(HWND hwnd)
{
    const LONG slot = PointerSlotIndex(hwnd);
    if (slot >= 0)
    {
        // Overwrites without deleting: at creation the slot does not yet hold a reference of this
        // window.
        WinSetWindowPtr(hwnd, slot, nullptr);
    }
}

void ReplacePointer(HWND hwnd, const GraphicRef* given)
{
    const LONG slot = PointerSlotIndex(hwnd);
    if (slot < 0)
    {
        return;
    }
    auto* old = static_cast<GraphicRef*>(WinQueryWindowPtr(hwnd, slot));
    // The window keeps its own counted copy, so the caller's reference may go away afterwards. The
    // copy is made before the old one is deleted, which keeps the graphic alive when given is the
    // very reference in the slot.
    GraphicRef* fresh = given != nullptr ? new (std::nothrow) GraphicRef(*given) : nullptr;
    // If the slot cannot be written, the old reference stays in place and only the copy is
    // discarded.
    if (WinSetWindowPtr(hwnd, slot, fresh) == FALSE)
    {
        delete fresh;
        return;
    }
    delete old;
    // The mouse may already rest on the window, so the new pointer is shown without waiting for a
    // move. A disabled window does not show its own pointer.
    if (fresh != nullptr && WinIsWindowEnabled(hwnd))
    {
        SetPointerIfInside(hwnd, GraphicHandle(*fresh));
    }
}

// The reference goes with the window.
void DropPointer(HWND hwnd)
{
    const LONG slot = PointerSlotIndex(hwnd);
    if (slot < 0)
    {
        return;
    }
    delete static_cast<GraphicRef*>(WinQueryWindowPtr(hwnd, slot));
    // The slot is emptied so that a message arriving later in the destruction finds null and not a
    // deleted reference.
    WinSetWindowPtr(hwnd, slot, nullptr);
}

const GraphicRef* AskPointer(HWND hwnd)
{
    // Asks by message instead of reading the slot, so it also reaches dialogs and clients, which
    // keep their pointer in a FrameRecord. The answer is borrowed from the window.
    const MPARAM param = MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), PROP_POINTER);
    return static_cast<const GraphicRef*>(
        PVOIDFROMMR(SendToWindow(hwnd, WM_GUIGETPROPERTY, param, nullptr)));
}

// ---- parent and owner ------------------------------------------------------

// The window or its ancestor that is a direct child of parent; the walk ends
// at the top-level window. 0 and the desktop stay as they are.
HWND AncestorBelow(HWND hwnd, HWND parent)
{
    if (hwnd == 0 || IsDesktop(hwnd))
    {
        return hwnd;
    }
    // Example: for a button on a page inside a client, with the client as parent, the first step
    // finds the page, the second finds the client, and the page is returned.
    for (;;)
    {
        const HWND up = WinQueryWindow(hwnd, QW_PARENT);
        if (up == parent || up == 0 || IsDesktop(up))
        {
            return hwnd;
        }
        hwnd = up;
    }
}

void Reparent(HWND hwnd, const WindowDesc* desc)
{
    if (desc == nullptr)
    {
        return;
    }
    const HWND parent = desc->client;
    // The owner is moved up to a window directly below the new parent, so that window and owner
    // end up as siblings. If the old owner does not lie below the new parent, its top-level window
    // is used.
    WinSetOwner(hwnd, AncestorBelow(WinQueryWindow(hwnd, QW_OWNER), parent));
    WinSetParent(hwnd, parent, FALSE);
    // Only the z-order flag is given, so the four zeros are ignored and the window keeps its
    // position and size.
    WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_NOADJUST);
}

void Reown(HWND hwnd, const WindowDesc* desc)
{
    if (desc == nullptr)
    {
        return;
    }
    // The parent stays as it is; the new owner is the ancestor of the given client that is a
    // sibling of this window.
    WinSetOwner(hwnd, AncestorBelow(desc->client, WinQueryWindow(hwnd, QW_PARENT)));
}

void QueryRelative(HWND hwnd, LONG relation, MPARAM mp2)
{
    if (auto* desc = static_cast<WindowDesc*>(PVOIDFROMMP(mp2)))
    {
        QueryWindowDesc(*desc, WinQueryWindow(hwnd, relation));
    }
}

// ---- position and size -----------------------------------------------------

MRESULT PlaceValue(HWND hwnd, USHORT property)
{
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    const LONG values[] = {swp.x, swp.y, swp.cx, swp.cy};
    // The property numbers 4 to 7 index the array as 0 to 3, so PROP_WIDTH picks swp.cx. Its order
    // must match the PROP_ constants, and the callers let only these four through.
    return MRFROMSHORT(static_cast<USHORT>(values[property - PROP_X]));
}

void SetPlace(HWND hwnd, USHORT property, MPARAM mp2)
{
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    // The low word is read as signed, so 65531 becomes -5 and a window can be placed left of or
    // below its parent's origin.
    const LONG value = static_cast<SHORT>(SHORT1FROMMP(mp2));
    LONG* fields[] = {&swp.x, &swp.y, &swp.cx, &swp.cy};
    *fields[property - PROP_X] = value;
    // Only the half that changed is applied: x and y move the window, width and height size it.
    const ULONG change = property <= PROP_Y ? SWP_MOVE : SWP_SIZE;
    WinSetWindowPos(hwnd, 0, swp.x, swp.y, swp.cx, swp.cy, change | SWP_NOADJUST);
    WinInvalidateRect(hwnd, nullptr, TRUE);
}

MRESULT TextCopy(HWND hwnd)
{
    const LONG length = WinQueryWindowTextLength(hwnd);
    // Ownership passes to the receiver, which must use std::free; GetTextProperty does so.
    auto* text = static_cast<char*>(std::malloc(std::size_t(length) + 1));
    if (text == nullptr)
    {
        return nullptr;
    }
    // Keeps the block a valid, empty text if the query writes nothing.
    text[0] = '\0';
    WinQueryWindowText(hwnd, length + 1, text);
    return MRFROMP(text);
}

MRESULT GetGeneric(HWND hwnd, USHORT property, MPARAM mp2)
{
    switch (property)
    {
    case PROP_ID:
        return MRFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID));
    case PROP_PARENT:
        // The result goes into the WindowDesc behind mp2, so the answer itself is 0; a null mp2 is
        // skipped.
        QueryRelative(hwnd, QW_PARENT, mp2);
        return nullptr;
    case PROP_OWNER:
        QueryRelative(hwnd, QW_OWNER, mp2);
        return nullptr;
    case PROP_X:
    case PROP_Y:
    case PROP_WIDTH:
    case PROP_HEIGHT:
        return PlaceValue(hwnd, property);
    case PROP_TEXT:
        return TextCopy(hwnd);
    case PROP_VISIBLE:
        return MRFROMLONG(static_cast<LONG>(WinIsWindowVisible(hwnd)));
    case PROP_ENABLED:
        return MRFROMLONG(static_cast<LONG>(WinIsWindowEnabled(hwnd)));
    case PROP_POINTER:
        // Hands out the reference held in the slot, not a new one, so it is valid only until the
        // pointer is replaced or the window destroyed.
        return MRFROMP(PointerOf(hwnd));
    default:
        return nullptr;
    }
}

void SetGeneric(HWND hwnd, USHORT property, MPARAM mp2)
{
    switch (property)
    {
    case PROP_ID:
        WinSetWindowUShort(hwnd, QWS_ID, SHORT1FROMMP(mp2));
        break;
    case PROP_PARENT:
        Reparent(hwnd, static_cast<const WindowDesc*>(PVOIDFROMMP(mp2)));
        break;
    case PROP_OWNER:
        Reown(hwnd, static_cast<const WindowDesc*>(PVOIDFROMMP(mp2)));
        break;
    case PROP_X:
    case PROP_Y:
    case PROP_WIDTH:
    case PROP_HEIGHT:
        SetPlace(hwnd, property, mp2);
        break;
    case PROP_TEXT:
    {
        const auto* text = static_cast<PCSZ>(PVOIDFROMMP(mp2));
        WinSetWindowText(hwnd, text != nullptr ? text : "");
        break;
    }
    case PROP_VISIBLE:
        WinShowWindow(hwnd, mp2 != nullptr ? TRUE : FALSE);
        break;
    case PROP_ENABLED:
        WinEnableWindow(hwnd, mp2 != nullptr ? TRUE : FALSE);
        break;
    case PROP_DRAWING:
        WinEnableWindowUpdate(hwnd, mp2 != nullptr ? TRUE : FALSE);
        break;
    case PROP_POINTER:
        ReplacePointer(hwnd, static_cast<const GraphicRef*>(PVOIDFROMMP(mp2)));
        break;
    default:
        break;
    }
}

// ---- pointers under the mouse ----------------------------------------------

MRESULT ControlPointer(PFNWP baseProc, HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    // The window's own pointer comes first and covers its controls, then that of the enabled
    // control named in mp1, and last whatever the base procedure chooses.
    if (const HPOINTER own = HandleOf(AskPointer(hwnd)))
    {
        return MRFROMLONG(static_cast<LONG>(own));
    }
    const HWND child = WinWindowFromID(hwnd, SHORT1FROMMP(mp1));
    if (child != 0 && WinIsWindowEnabled(child))
    {
        if (const HPOINTER childs = HandleOf(PointerOf(child)))
        {
            return MRFROMLONG(static_cast<LONG>(childs));
        }
    }
    return baseProc != nullptr ? baseProc(hwnd, WM_CONTROLPOINTER, mp1, mp2) : nullptr;
}

// A pointer set on a page or dialog covers every one of its controls.
bool ShowCoveringPointer(HWND hwnd)
{
    HWND holder = WinQueryWindow(hwnd, QW_PARENT);
    // A client's parent is its own frame, so the search for a covering pointer starts one level
    // further out. For an ordinary control the parent is already the page or dialog.
    if (WinQueryWindowUShort(hwnd, QWS_ID) == FID_CLIENT)
    {
        holder = WinQueryWindow(holder, QW_PARENT);
    }
    // Tested before the enabled state, so a covering pointer shows over disabled controls as well,
    // while the window's own pointer below needs an enabled window.
    if (const HPOINTER covering = HandleOf(AskPointer(holder)))
    {
        SetPointerIfInside(hwnd, covering);
        return true;
    }
    if (!WinIsWindowEnabled(hwnd))
    {
        return false;
    }
    if (const HPOINTER own = HandleOf(AskPointer(hwnd)))
    {
        SetPointerIfInside(hwnd, own);
        return true;
    }
    return false;
}

// ---- the default procedure's own parts -------------------------------------

void RestoreFocus(HWND hwnd, MPARAM mp1)
{
    // A low word of 0 means deactivation: the focus is noted then and given back at the next
    // activation. With nothing remembered the focus is left alone.
    if (SHORT1FROMMP(mp1) == 0)
    {
        RememberFocus(hwnd, WinQueryFocus(HWND_DESKTOP));
        return;
    }
    if (const HWND focus = RememberedFocus(hwnd))
    {
        WinSetFocus(HWND_DESKTOP, focus);
    }
}

bool InClientPart(HWND hwnd, MPARAM mp1)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    // With TRUE the frame rectangle is turned into the client rectangle, which leaves borders and
    // title bar outside the test.
    WinCalcFrameRect(hwnd, &rect, TRUE);
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    return x >= rect.xLeft && x < rect.xRight && y >= rect.yBottom && y < rect.yTop;
}

void ClipSiblingsOf(HWND parent)
{
    if (parent == 0 || IsDesktop(parent))
    {
        return;
    }
    for (HWND child = WinQueryWindow(parent, QW_TOP); child != 0;
         child = WinQueryWindow(child, QW_NEXT))
    {
        const ULONG style = WinQueryWindowULong(child, QWL_STYLE);
        // Siblings that may now overlap are kept from painting over each other, and saved screen
        // bits are switched off. This touches each child of the parent, not just the one that
        // moved.
        WinSetWindowULong(child, QWL_STYLE, (style | WS_CLIPSIBLINGS) & ~WS_SAVEBITS);
    }
}

MRESULT RecordPointer(HWND hwnd)
{
    FrameRecord* record = FrameRecordOf(hwnd);
    // An empty reference is answered as null. Otherwise the address lies inside the record, so the
    // receiver must neither delete nor keep it.
    return record != nullptr && record->pointer.Entry() != nullptr ? MRFROMP(&record->pointer)
                                                                   : nullptr;
}

void ReplaceRecordPointer(HWND hwnd, const GraphicRef* given)
{
    FrameRecord* record = FrameRecordOf(hwnd);
    if (record == nullptr)
    {
        return;
    }
    // The assignment counts the new graphic and releases the old one, so the record has a
    // reference of its own.
    record->pointer = given != nullptr ? *given : NullGraphic;
    SetPointerIfInside(hwnd, GraphicHandle(record->pointer));
}

// ---- menus -----------------------------------------------------------------

PFNWP gMenuProc = nullptr;

} // namespace

MRESULT BaseFrameworkProc(PFNWP baseProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        ClearPointer(hwnd);
        break;
    case WM_DESTROY:
        // Must run before the base procedure sees the message, while the window words can still be
        // read.
        DropPointer(hwnd);
        break;
    case WM_GUIDATAINDEX:
        // Offset 0 with the answered mark in the high word; a control class whose data starts
        // elsewhere has to answer before coming here.
        return MRFROM2SHORT(0, 1);
    case WM_GUIGETWINDOW:
        FillDesc(static_cast<WindowDesc*>(PVOIDFROMMP(mp2)), hwnd, "Unknown", baseProc);
        return nullptr;
    case WM_GUIGETPROPERTY:
        return GetGeneric(hwnd, SHORT2FROMMP(mp1), mp2);
    case WM_GUISETPROPERTY:
        SetGeneric(hwnd, SHORT2FROMMP(mp1), mp2);
        return nullptr;
    case WM_CONTROLPOINTER:
        return ControlPointer(baseProc, hwnd, mp1, mp2);
    case WM_MOUSEMOVE:
        // Once a pointer has been shown the message stops here, because the base procedure would
        // set its own over it.
        if (ShowCoveringPointer(hwnd))
        {
            return MRFROMLONG(TRUE);
        }
        break;
    default:
        break;
    }
    return baseProc != nullptr ? baseProc(hwnd, msg, mp1, mp2) : nullptr;
}

bool HandleUntilLoaded(const WindowDesc& desc, PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1,
                       MPARAM mp2, MRESULT& result)
{
    // Answered even before desc is filled; the asker then receives a descriptor whose hwnd is 0.
    if (msg == WM_GUIGETWINDOW)
    {
        if (auto* asked = static_cast<WindowDesc*>(PVOIDFROMMP(mp2)))
        {
            *asked = desc;
        }
        result = MRFROMLONG(0);
        return true;
    }
    // Until the descriptor is complete the program's handlers must not run, since they would work
    // with a window handle of 0.
    if (desc.hwnd == 0)
    {
        result = DefaultFrameworkProc(defaultProc, hwnd, msg, mp1, mp2);
        return true;
    }
    return false;
}

MRESULT DefaultFrameworkProc(PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        // Stops before BaseFrameworkProc: these windows have no pointer slot to clear.
        return nullptr;
    case WM_INITDLG:
        // TRUE tells the dialog manager to leave the focus as it is.
        return MRFROMLONG(TRUE);
    case WM_ACTIVATE:
        RestoreFocus(hwnd, mp1);
        break;
    case WM_MOUSEMOVE:
        // Over a dialog's border and title the dialog procedure chooses the pointer, for example
        // the sizing arrows; only the inner part goes on to the covering pointer.
        if (defaultProc == WinDefDlgProc && !InClientPart(hwnd, mp1))
        {
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        }
        break;
    case WM_GUIDATAINDEX:
        // Makes PointerSlotIndex give -1, so the slot functions leave these windows alone and the
        // pointer property is served from the FrameRecord.
        return MRFROM2SHORT(kNoFrameworkData, 1);
    case WM_GUIGETPROPERTY:
        if (SHORT2FROMMP(mp1) == PROP_POINTER)
        {
            return RecordPointer(hwnd);
        }
        break;
    case WM_GUISETPROPERTY:
        if (SHORT2FROMMP(mp1) == PROP_POINTER)
        {
            ReplaceRecordPointer(hwnd, static_cast<const GraphicRef*>(PVOIDFROMMP(mp2)));
            return nullptr;
        }
        if (SHORT2FROMMP(mp1) == PROP_PARENT)
        {
            // The move has to come first, because the next line asks for the parent and must get
            // the new one.
            BaseFrameworkProc(defaultProc, hwnd, msg, mp1, mp2);
            ClipSiblingsOf(WinQueryWindow(hwnd, QW_PARENT));
            return nullptr;
        }
        break;
    case WM_GUIQUERYQUIT:
        // Consent by default: MessageFilterHook lets the program end on any nonzero answer.
        return MRFROMLONG(TRUE);
    default:
        break;
    }
    return BaseFrameworkProc(defaultProc, hwnd, msg, mp1, mp2);
}

// The window system has no menu messages for items yet: the item properties
// answer 0, as properties a window does not know do.
MRESULT MenuSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
    {
        CLASSINFO info{};
        if (WinQueryClassInfo(GetApplication()->AnchorBlock, WC_MENU, &info))
        {
            // The class's own procedure is kept once for all menus, and the messages not answered
            // here are passed to it. Until it is known, WinDefWindowProc stands in.
            gMenuProc = info.pfnWindowProc;
        }
        return nullptr;
    }
    case WM_GUIDATAINDEX:
        return MRFROM2SHORT(kNoFrameworkData, 1);
    case WM_GUIGETWINDOW:
        // The fixed id FID_MENU separates the bar from the menus below it; GetControl tests for
        // the same two names, so they must stay in step.
        FillDesc(static_cast<WindowDesc*>(PVOIDFROMMP(mp2)), hwnd,
                 WinQueryWindowUShort(hwnd, QWS_ID) == FID_MENU ? "Menu Bar" : "Sub Menu",
                 gMenuProc);
        return nullptr;
    case WM_GUIGETPROPERTY:
    case WM_GUISETPROPERTY:
        return nullptr;
    default:
        break;
    }
    return gMenuProc != nullptr ? gMenuProc(hwnd, msg, mp1, mp2)
                                : WinDefWindowProc(hwnd, msg, mp1, mp2);
}
