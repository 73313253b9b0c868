// Window classes, windows, the window tree, window words and window text.
#include "hm/HelpManager.h"
#include "platform/codepage.h"
#include "pm/InputInternal.h"
#include "pm/NativeWindows.h"
#include "pm/Paint.h"
#include "pm/Trace.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>

namespace pm
{
namespace
{

using platform::HandleKind;
using platform::HandleTable;

struct Enumeration
{
    std::vector<HWND> windows;
    std::size_t next = 0;
};

HandleTable<Enumeration>& Enumerations()
{
    static auto* table = new HandleTable<Enumeration>(HandleKind::Other);
    return *table;
}

// Registered classes by name; guarded by the tree lock.
std::vector<std::shared_ptr<const WindowClass>>& Classes()
{
    static auto* classes = new std::vector<std::shared_ptr<const WindowClass>>;
    return *classes;
}

std::shared_ptr<const WindowClass> FindClassLocked(PCSZ name)
{
    for (const auto& windowClass : Classes())
    {
        if (windowClass->name == name)
        {
            return windowClass;
        }
    }
    return nullptr;
}

bool AddClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData)
{
    if (name == nullptr || *name == '\0' || proc == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return false;
    }
    auto windowClass = std::make_shared<WindowClass>(WindowClass{name, proc, style, cbWindowData});
    std::lock_guard lock(TreeLock());
    auto& classes = Classes();
    auto it = std::find_if(classes.begin(), classes.end(),
                           [&](const auto& entry) { return entry->name == name; });
    // A class registered again takes the new definition; windows made
    // before keep the one they were made with.
    if (it != classes.end())
    {
        *it = windowClass;
    }
    else
    {
        classes.push_back(windowClass);
    }
    return true;
}

struct SpecialWindows
{
    HWND desktop = 0;
    HWND object = 0;
};

HWND MakeSpecialWindow(const char* className)
{
    auto window = std::make_shared<Window>();
    window->windowClass =
        std::make_shared<WindowClass>(WindowClass{className, WinDefWindowProc, CS_PUBLIC, 0});
    window->proc = WinDefWindowProc;
    window->style = WS_VISIBLE;
    window->handle = Windows().Add(window);
    return window->handle;
}

const SpecialWindows& Specials()
{
    static const SpecialWindows specials{MakeSpecialWindow("#Desktop"),
                                         MakeSpecialWindow("#Object")};
    return specials;
}

bool IsSpecial(HWND hwnd)
{
    return hwnd == Specials().desktop || hwnd == Specials().object;
}

std::shared_ptr<Window> FindWindowReporting(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
    }
    return window;
}

// ---- tree, under the tree lock ---------------------------------------------

void Unlink(Window& window)
{
    if (std::shared_ptr<Window> parent = Windows().Find(window.parent))
    {
        std::erase(parent->children, window.handle);
    }
    window.parent = 0;
}

void Link(Window& window, Window& parent, HWND insertBehind)
{
    auto& children = parent.children;
    auto position = children.begin();
    if (insertBehind == HWND_BOTTOM)
    {
        position = children.end();
    }
    else if (insertBehind != HWND_TOP)
    {
        auto sibling = std::find(children.begin(), children.end(), insertBehind);
        if (sibling != children.end())
        {
            position = std::next(sibling);
        }
    }
    children.insert(position, window.handle);
    window.parent = parent.handle;
}

bool IsDescendantLocked(HWND hwnd, HWND ancestor)
{
    while (hwnd != 0)
    {
        if (hwnd == ancestor)
        {
            return true;
        }
        std::shared_ptr<Window> window = Windows().Find(hwnd);
        hwnd = window ? window->parent : 0;
    }
    return false;
}

HWND SiblingLocked(const Window& window, int step)
{
    std::shared_ptr<Window> parent = Windows().Find(window.parent);
    if (!parent)
    {
        return 0;
    }
    const auto& siblings = parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), window.handle);
    if (it == siblings.end())
    {
        return 0;
    }
    if (step < 0)
    {
        return it == siblings.begin() ? 0 : *std::prev(it);
    }
    ++it;
    return it == siblings.end() ? 0 : *it;
}

// The window or its ancestor that is a child of parent; 0 when none is.
HWND AncestorUnderLocked(HWND hwnd, HWND parent)
{
    while (hwnd != 0)
    {
        std::shared_ptr<Window> window = Windows().Find(hwnd);
        if (!window)
        {
            return 0;
        }
        if (window->parent == parent)
        {
            return hwnd;
        }
        hwnd = window->parent;
    }
    return 0;
}

HWND QueryRelationLocked(const Window& window, LONG cmd)
{
    switch (cmd)
    {
    case QW_NEXT:
        return SiblingLocked(window, 1);
    case QW_PREV:
        return SiblingLocked(window, -1);
    case QW_TOP:
        return window.children.empty() ? 0 : window.children.front();
    case QW_BOTTOM:
        return window.children.empty() ? 0 : window.children.back();
    case QW_OWNER:
        return window.owner;
    case QW_PARENT:
        return window.parent;
    case QW_NEXTTOP:
    case QW_PREVTOP:
    {
        std::shared_ptr<Window> top =
            Windows().Find(AncestorUnderLocked(window.handle, Specials().desktop));
        return top ? SiblingLocked(*top, cmd == QW_NEXTTOP ? 1 : -1) : 0;
    }
    case QW_FRAMEOWNER:
        return AncestorUnderLocked(window.owner, window.parent);
    default:
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
}

// ---- window words ----------------------------------------------------------

template <typename T>
bool ReadWords(const Window& window, LONG index, T& value)
{
    if (index < 0 || std::size_t(index) + sizeof(T) > window.words.size())
    {
        return false;
    }
    std::memcpy(&value, window.words.data() + index, sizeof(T));
    return true;
}

template <typename T>
bool WriteWords(Window& window, LONG index, T value)
{
    if (index < 0 || std::size_t(index) + sizeof(T) > window.words.size())
    {
        return false;
    }
    std::memcpy(window.words.data() + index, &value, sizeof(T));
    return true;
}

PVOID ProcAsPointer(PFNWP proc)
{
    PVOID p = nullptr;
    static_assert(sizeof(p) == sizeof(proc));
    std::memcpy(&p, &proc, sizeof(p));
    return p;
}

PFNWP PointerAsProc(PVOID p)
{
    PFNWP proc = nullptr;
    std::memcpy(&proc, &p, sizeof(p));
    return proc;
}

// A window word: a reserved one (negative index) answered by `reserved`,
// otherwise T from the class's own bytes. 0 for a bad window or index.
template <typename T, typename Reserved>
T QueryWord(HWND hwnd, LONG index, Reserved reserved)
{
    std::shared_ptr<Window> window = FindWindowReporting(hwnd);
    if (!window)
    {
        return T{};
    }
    std::lock_guard lock(TreeLock());
    if (std::optional<T> value = reserved(*window))
    {
        return *value;
    }
    T value{};
    if (!ReadWords(*window, index, value))
    {
        SetError(PMERR_PARAMETER_OUT_OF_RANGE);
    }
    return value;
}

template <typename T, typename Reserved>
BOOL SetWord(HWND hwnd, LONG index, T value, Reserved reserved)
{
    std::shared_ptr<Window> window = FindWindowReporting(hwnd);
    if (!window)
    {
        return FALSE;
    }
    std::lock_guard lock(TreeLock());
    if (std::optional<BOOL> done = reserved(*window))
    {
        return *done;
    }
    if (!WriteWords(*window, index, value))
    {
        SetError(PMERR_PARAMETER_OUT_OF_RANGE);
        return FALSE;
    }
    return TRUE;
}

// ---- destruction -----------------------------------------------------------

std::vector<HWND> OwnedTopLevels(HWND owner)
{
    std::vector<HWND> owned;
    std::lock_guard lock(TreeLock());
    for (HWND top : {Specials().desktop, Specials().object})
    {
        if (std::shared_ptr<Window> parent = Windows().Find(top))
        {
            for (HWND child : parent->children)
            {
                std::shared_ptr<Window> window = Windows().Find(child);
                if (window && window->owner == owner)
                {
                    owned.push_back(child);
                }
            }
        }
    }
    return owned;
}

void Forget(HWND hwnd)
{
    ForgetInputOf(hwnd);
    DropTimersOf(hwnd);
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = Windows().Find(hwnd);
    if (!window)
    {
        return;
    }
    Unlink(*window);
    for (const std::shared_ptr<Window>& other : Windows().Snapshot())
    {
        if (other->owner == hwnd)
        {
            other->owner = 0;
        }
    }
    Windows().Remove(hwnd);
}

// WM_DESTROY to the window, then its children depth first, then the top-level
// windows it owns; each handle dies once its own part is done.
void DestroyTree(HWND hwnd)
{
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = Windows().Find(hwnd);
        if (!window || window->destroying)
        {
            return;
        }
        window->destroying = true;
    }
    MoveFocusOutOf(hwnd);
    CallProcedure(hwnd, WM_DESTROY, nullptr, nullptr);
    if (IsNativeWindow(hwnd))
    {
        DestroyNativeWindow(hwnd);
    }
    for (HWND child : ChildrenOf(hwnd))
    {
        WinDestroyWindow(child);
    }
    for (HWND owned : OwnedTopLevels(hwnd))
    {
        WinDestroyWindow(owned);
    }
    Forget(hwnd);
}

// ---- text ------------------------------------------------------------------

MRESULT SetWindowParams(HWND hwnd, const WNDPARAMS* params)
{
    if (params == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    if ((params->fsStatus & WPM_TEXT) != 0)
    {
        std::string text =
            params->pszText != nullptr
                ? std::string(params->pszText, strnlen(params->pszText, params->cchText))
                : std::string();
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = Windows().Find(hwnd);
        if (!window)
        {
            return MRFROMLONG(FALSE);
        }
        window->text = std::move(text);
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryWindowParams(HWND hwnd, WNDPARAMS* params)
{
    if (params == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = Windows().Find(hwnd);
    if (!window)
    {
        return MRFROMLONG(FALSE);
    }
    if ((params->fsStatus & WPM_TEXT) != 0)
    {
        if (params->pszText == nullptr || params->cchText == 0)
        {
            params->cchText = 0;
            return MRFROMLONG(FALSE);
        }
        const std::size_t length = CutAtCharacter(window->text, params->cchText - 1);
        std::memcpy(params->pszText, window->text.data(), length);
        params->pszText[length] = '\0';
        params->cchText = static_cast<ULONG>(length);
    }
    else if ((params->fsStatus & WPM_CCHTEXT) != 0)
    {
        params->cchText = static_cast<ULONG>(window->text.size());
    }
    if ((params->fsStatus & WPM_CBCTLDATA) != 0)
    {
        params->cbCtlData = 0;
    }
    // The window's own presentation parameters, as a block WinCreateWindow takes.
    if ((params->fsStatus & WPM_PRESPARAMS) != 0)
    {
        if (params->pPresParams == nullptr || params->cbPresParams < 4)
        {
            params->cbPresParams = 0;
            return MRFROMLONG(FALSE);
        }
        const std::vector<BYTE> block = PresParamBlock(window->presParams, params->cbPresParams);
        std::memcpy(params->pPresParams, block.data(), block.size());
        params->cbPresParams = static_cast<ULONG>(block.size());
    }
    else if ((params->fsStatus & WPM_CBPRESPARAMS) != 0)
    {
        params->cbPresParams = static_cast<ULONG>(PresParamBlock(window->presParams).size());
    }
    return MRFROMLONG(TRUE);
}

} // namespace

// ---- shared with the rest of the window manager ----------------------------

std::mutex& TreeLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

platform::HandleTable<Window>& Windows()
{
    static auto* table = new HandleTable<Window>(HandleKind::Window);
    return *table;
}

HWND DesktopHandle()
{
    return Specials().desktop;
}

HWND ObjectHandle()
{
    return Specials().object;
}

HWND Resolve(HWND hwnd)
{
    if (hwnd == HWND_DESKTOP)
    {
        return DesktopHandle();
    }
    if (hwnd == HWND_OBJECT)
    {
        return ObjectHandle();
    }
    return hwnd;
}

std::shared_ptr<Window> FindWindow(HWND hwnd)
{
    return Windows().Find(Resolve(hwnd));
}

std::vector<HWND> ChildrenOf(HWND hwnd)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    return window ? window->children : std::vector<HWND>();
}

MRESULT CallProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        return nullptr;
    }
    PFNWP proc;
    {
        std::lock_guard lock(TreeLock());
        proc = window->proc;
    }
    if (pmtrace::Active())
    {
        pmtrace::Record(pmtrace::Kind::Sent, window->handle, msg, mp1, mp2);
    }
    return proc != nullptr ? proc(window->handle, msg, mp1, mp2) : nullptr;
}

std::vector<HWND> WindowsOfQueue(const Queue& queue)
{
    std::vector<HWND> windows;
    for (const std::shared_ptr<Window>& window : Windows().Snapshot())
    {
        if (window->queue.get() == &queue)
        {
            windows.push_back(window->handle);
        }
    }
    return windows;
}

void DropWindow(HWND hwnd)
{
    if (IsNativeWindow(hwnd))
    {
        DestroyNativeWindow(hwnd);
    }
    Forget(hwnd);
}

bool RegisterSystemClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData)
{
    if (name == nullptr || name[0] != '#')
    {
        return false;
    }
    return AddClass(name, proc, style, cbWindowData);
}

} // namespace pm

using namespace pm;

// ---- window classes --------------------------------------------------------

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData)
{
    if (!IsAnchorBlock(hab))
    {
        return FALSE;
    }
    if (pszClassName != nullptr && pszClassName[0] == '#')
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    return AddClass(pszClassName, pfnWndProc, flStyle, cbWindowData) ? TRUE : FALSE;
}

BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo)
{
    if (!IsAnchorBlock(hab) || pszClassName == nullptr || pClassInfo == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(TreeLock());
    std::shared_ptr<const WindowClass> windowClass = FindClassLocked(pszClassName);
    if (!windowClass)
    {
        SetError(PMERR_CLASS_NOT_FOUND);
        return FALSE;
    }
    pClassInfo->flClassStyle = windowClass->style;
    pClassInfo->pfnWindowProc = windowClass->proc;
    pClassInfo->cbWindowData = windowClass->cbWindowData;
    return TRUE;
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, char* pch)
{
    std::shared_ptr<Window> window = FindWindowReporting(hwnd);
    if (!window || pch == nullptr || cchMax <= 0)
    {
        return 0;
    }
    const std::string& name = window->windowClass->name;
    const std::size_t length = std::min(name.size(), std::size_t(cchMax - 1));
    std::memcpy(pch, name.data(), length);
    pch[length] = '\0';
    return static_cast<LONG>(length);
}

// ---- windows ---------------------------------------------------------------

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams)
{
    std::shared_ptr<Queue> queue = CurrentQueue();
    if (!queue)
    {
        SetError(PMERR_NO_MSG_QUEUE);
        return 0;
    }
    if (pszClass == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    auto window = std::make_shared<Window>();
    {
        std::lock_guard lock(TreeLock());
        window->windowClass = FindClassLocked(pszClass);
    }
    if (!window->windowClass)
    {
        SetError(PMERR_CLASS_NOT_FOUND);
        return 0;
    }
    window->proc = window->windowClass->proc;
    window->queue = queue;
    window->tid = queue->tid;
    window->style = flStyle;
    window->id = static_cast<USHORT>(id);
    window->text = pszName != nullptr ? pszName : "";
    window->words.assign(window->windowClass->cbWindowData, 0);
    window->presParams = ParsePresParams(pPresParams);
    window->x = x;
    window->y = y;
    window->cx = cx;
    window->cy = cy;
    HWND parentHandle = 0;
    HWND ownerHandle = 0;
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> parent = FindWindow(hwndParent);
        std::shared_ptr<Window> owner = hwndOwner != 0 ? FindWindow(hwndOwner) : nullptr;
        if (!parent || (hwndOwner != 0 && !owner))
        {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
        window->owner = owner ? owner->handle : 0;
        window->handle = Windows().Add(window);
        if (window->handle == 0)
        {
            SetError(PMERR_WINDOW_CREATE_FAILED);
            return 0;
        }
        Link(*window, *parent, hwndInsertBehind);
        parentHandle = window->parent;
        ownerHandle = window->owner;
    }
    const HWND hwnd = window->handle;
    // The native window exists before WM_CREATE, where a frame sets its
    // decorations.
    if (parentHandle == DesktopHandle())
    {
        CreateNativeWindow(hwnd, 0);
    }
    CREATESTRUCT create{pPresParams, pCtlData, id,      hwndInsertBehind, ownerHandle, cy, cx, y,
                        x,           flStyle,  pszName, pszClass,         parentHandle};
    if (CallProcedure(hwnd, WM_CREATE, pCtlData, &create) != nullptr)
    {
        WinDestroyWindow(hwnd);
        SetError(PMERR_WINDOW_CREATE_FAILED);
        return 0;
    }
    if ((flStyle & WS_VISIBLE) != 0)
    {
        ShowNativeWindow(hwnd);
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
    return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindowReporting(hwnd);
    if (!window || IsSpecial(window->handle))
    {
        return FALSE;
    }
    if (window->queue != CurrentQueue())
    {
        // Only the window's own thread runs its procedure, WM_DESTROY included.
        return LONGFROMMR(WinSendMsg(window->handle, kMsgDestroyWindow, nullptr, nullptr)) != 0
                   ? TRUE
                   : FALSE;
    }
    DestroyTree(window->handle);
    return TRUE;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_SETWINDOWPARAMS:
        return SetWindowParams(hwnd, static_cast<const WNDPARAMS*>(mp1));
    case WM_QUERYWINDOWPARAMS:
        return QueryWindowParams(hwnd, static_cast<WNDPARAMS*>(mp1));
    case WM_CLOSE:
        if (std::shared_ptr<Window> window = FindWindow(hwnd); window && window->queue)
        {
            WinPostQueueMsg(window->queue->handle, WM_QUIT, nullptr, nullptr);
        }
        return nullptr;
    case WM_CONTROLPOINTER:
        return mp2;
    case WM_HELP:
        return hm::HelpRequested(hwnd, mp1, mp2);
    case WM_PAINT:
        PaintByDefault(hwnd);
        return nullptr;
    // Input and the frame messages get their default handling here as those
    // parts arrive.
    default:
        if (MRESULT result = nullptr; DefaultInputProc(hwnd, msg, mp1, mp2, result))
        {
            return result;
        }
        return nullptr;
    }
}

HWND WinQueryDesktopWindow(HAB /*hab*/, LHANDLE /*hdc*/)
{
    return DesktopHandle();
}

HWND WinQueryObjectWindow(HWND /*hwndDesktop*/)
{
    return ObjectHandle();
}

BOOL WinIsWindow(HAB /*hab*/, HWND hwnd)
{
    return hwnd != 0 && FindWindow(hwnd) ? TRUE : FALSE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd)
{
    std::shared_ptr<Window> window = FindWindowReporting(hwnd);
    if (!window)
    {
        return 0;
    }
    std::lock_guard lock(TreeLock());
    return QueryRelationLocked(*window, cmd);
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL /*fRedraw*/)
{
    bool wasNative = false;
    bool isNative = false;
    HWND handle = 0;
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = FindWindow(hwnd);
        std::shared_ptr<Window> parent = FindWindow(hwndNewParent);
        if (!window || !parent || IsSpecial(window->handle))
        {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        if (IsDescendantLocked(parent->handle, window->handle))
        {
            SetError(PMERR_INVALID_PARAMETER);
            return FALSE;
        }
        handle = window->handle;
        wasNative = window->parent == Specials().desktop;
        Unlink(*window);
        Link(*window, *parent, HWND_TOP);
        isNative = window->parent == Specials().desktop;
    }
    if (wasNative && !isNative)
    {
        DestroyNativeWindow(handle);
    }
    else if (isNative && !wasNative)
    {
        CreateNativeWindow(handle, WinQueryFrameCreateFlags(handle));
        ShowNativeWindow(handle);
    }
    return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner)
{
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = FindWindow(hwnd);
        std::shared_ptr<Window> owner = hwndNewOwner != 0 ? FindWindow(hwndNewOwner) : nullptr;
        if (!window || IsSpecial(window->handle) || (hwndNewOwner != 0 && !owner) ||
            owner == window)
        {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        window->owner = owner ? owner->handle : 0;
    }
    RestyleNativeWindow(hwnd);
    return TRUE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    std::shared_ptr<Window> parent = FindWindow(hwndParent);
    return window && parent && IsDescendantLocked(window->handle, parent->handle) ? TRUE : FALSE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> parent = FindWindow(hwndParent);
    if (!parent)
    {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    for (HWND child : parent->children)
    {
        std::shared_ptr<Window> window = Windows().Find(child);
        if (window && window->id == static_cast<USHORT>(id))
        {
            return child;
        }
    }
    return 0;
}

BOOL WinQueryWindowProcess(HWND hwnd, PID* ppid, TID* ptid)
{
    std::shared_ptr<Window> window = FindWindowReporting(hwnd);
    if (!window)
    {
        return FALSE;
    }
    if (ppid != nullptr)
    {
        *ppid = static_cast<PID>(getpid());
    }
    if (ptid != nullptr)
    {
        *ptid = window->tid;
    }
    return TRUE;
}

HENUM WinBeginEnumWindows(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindowReporting(hwnd);
    if (!window)
    {
        return 0;
    }
    auto enumeration = std::make_shared<Enumeration>();
    enumeration->windows = ChildrenOf(window->handle);
    return Enumerations().Add(enumeration);
}

HWND WinGetNextWindow(HENUM henum)
{
    std::shared_ptr<Enumeration> enumeration = Enumerations().Find(henum);
    if (!enumeration)
    {
        SetError(PMERR_INVALID_HENUM);
        return 0;
    }
    while (enumeration->next < enumeration->windows.size())
    {
        const HWND hwnd = enumeration->windows[enumeration->next++];
        if (Windows().Contains(hwnd))
        {
            return hwnd;
        }
    }
    return 0;
}

BOOL WinEndEnumWindows(HENUM henum)
{
    if (!Enumerations().Remove(henum))
    {
        SetError(PMERR_INVALID_HENUM);
        return FALSE;
    }
    return TRUE;
}

// ---- window words ----------------------------------------------------------

ULONG WinQueryWindowULong(HWND hwnd, LONG index)
{
    return QueryWord<ULONG>(hwnd, index,
                            [index](const Window& window) -> std::optional<ULONG>
                            {
                                switch (index)
                                {
                                case QWL_USER:
                                    return static_cast<ULONG>(window.user);
                                case QWL_STYLE:
                                    return window.style;
                                case QWL_HWNDFOCUSSAVE:
                                    return window.focusSave;
                                default:
                                    return std::nullopt;
                                }
                            });
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul)
{
    return SetWord(hwnd, index, ul,
                   [index, ul](Window& window) -> std::optional<BOOL>
                   {
                       switch (index)
                       {
                       case QWL_USER:
                           window.user = ul;
                           return TRUE;
                       case QWL_STYLE:
                           window.style = ul;
                           return TRUE;
                       case QWL_HWNDFOCUSSAVE:
                           window.focusSave = ul;
                           return TRUE;
                       default:
                           return std::nullopt;
                       }
                   });
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index)
{
    return QueryWord<USHORT>(hwnd, index,
                             [index](const Window& window) -> std::optional<USHORT>
                             {
                                 switch (index)
                                 {
                                 case QWS_ID:
                                     return window.id;
                                 case QWS_FLAGS:
                                     return window.flags;
                                 case QWS_RESULT:
                                     return window.result;
                                 default:
                                     return std::nullopt;
                                 }
                             });
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us)
{
    return SetWord(hwnd, index, us,
                   [index, us](Window& window) -> std::optional<BOOL>
                   {
                       switch (index)
                       {
                       case QWS_ID:
                           window.id = us;
                           return TRUE;
                       case QWS_FLAGS:
                           window.flags = us;
                           return TRUE;
                       case QWS_RESULT:
                           window.result = us;
                           return TRUE;
                       default:
                           return std::nullopt;
                       }
                   });
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index)
{
    return QueryWord<PVOID>(hwnd, index,
                            [index](const Window& window) -> std::optional<PVOID>
                            {
                                switch (index)
                                {
                                case QWL_USER:
                                    return reinterpret_cast<PVOID>(window.user);
                                case QWP_PFNWP:
                                    return ProcAsPointer(window.proc);
                                default:
                                    return std::nullopt;
                                }
                            });
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p)
{
    return SetWord(hwnd, index, p,
                   [index, p](Window& window) -> std::optional<BOOL>
                   {
                       switch (index)
                       {
                       case QWL_USER:
                           window.user = reinterpret_cast<std::uintptr_t>(p);
                           return TRUE;
                       case QWP_PFNWP:
                           if (p == nullptr)
                           {
                               SetError(PMERR_INVALID_PARAMETER);
                               return FALSE;
                           }
                           window.proc = PointerAsProc(p);
                           return TRUE;
                       default:
                           return std::nullopt;
                       }
                   });
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp)
{
    std::shared_ptr<Window> window = FindWindowReporting(hwnd);
    if (!window || pfnwp == nullptr)
    {
        return nullptr;
    }
    std::lock_guard lock(TreeLock());
    return std::exchange(window->proc, pfnwp);
}

// ---- window text -----------------------------------------------------------

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    const char* text = pszText != nullptr ? pszText : "";
    WNDPARAMS params{};
    params.fsStatus = WPM_TEXT;
    params.cchText = static_cast<ULONG>(std::strlen(text));
    params.pszText = const_cast<char*>(text);
    if (LONGFROMMR(WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &params, nullptr)) == 0)
    {
        return FALSE;
    }
    SetNativeTitle(hwnd, text);
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, char* pchBuffer)
{
    if (pchBuffer == nullptr || cchBufferMax <= 0)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    pchBuffer[0] = '\0';
    WNDPARAMS params{};
    params.fsStatus = WPM_TEXT;
    params.cchText = static_cast<ULONG>(cchBufferMax);
    params.pszText = pchBuffer;
    if (LONGFROMMR(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr)) == 0)
    {
        pchBuffer[0] = '\0';
        return 0;
    }
    return static_cast<LONG>(std::strlen(pchBuffer));
}

LONG WinQueryWindowTextLength(HWND hwnd)
{
    WNDPARAMS params{};
    params.fsStatus = WPM_CCHTEXT;
    if (LONGFROMMR(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr)) == 0)
    {
        return 0;
    }
    return static_cast<LONG>(params.cchText);
}

// ---- broadcasting ----------------------------------------------------------

namespace
{

void CollectTargets(HWND hwnd, bool descendants, std::vector<HWND>& out)
{
    for (HWND child : ChildrenOf(hwnd))
    {
        out.push_back(child);
        if (descendants)
        {
            CollectTargets(child, true, out);
        }
    }
}

bool IsFrame(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    return window && (window->windowClass->style & CS_FRAME) != 0;
}

} // namespace

BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf)
{
    std::shared_ptr<Window> parent = FindWindowReporting(hwndParent);
    if (!parent)
    {
        return FALSE;
    }
    if ((rgf & BMSG_POSTQUEUE) != 0)
    {
        // To every thread's queue, as a message for no window.
        for (const std::shared_ptr<Queue>& queue : AllQueues())
        {
            WinPostQueueMsg(queue->handle, msg, mp1, mp2);
        }
        return TRUE;
    }
    std::vector<HWND> targets;
    CollectTargets(parent->handle, (rgf & BMSG_DESCENDANTS) != 0, targets);
    for (HWND hwnd : targets)
    {
        if ((rgf & BMSG_FRAMEONLY) != 0 && !IsFrame(hwnd))
        {
            continue;
        }
        if ((rgf & BMSG_SEND) != 0)
        {
            WinSendMsg(hwnd, msg, mp1, mp2);
        }
        else
        {
            WinPostMsg(hwnd, msg, mp1, mp2);
        }
    }
    return TRUE;
}
