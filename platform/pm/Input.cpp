// The system queue: what the screen reports becomes input messages, taken in
// the order it happened by the threads of the windows they are for. Also the
// mouse capture, the pointer and the default handling of the input messages.
//
// Locking: the system queue's lock is taken before the tree lock and the focus
// lock (it asks who has the focus and where windows are), never after them,
// and never while a window procedure runs.
#include "pm/Input.h"

#include "driver/Driver.h"
#include "gpi/Pointer.h"
#include "hm/HelpManager.h"
#include "platform/codepage.h"
#include "pm/InputInternal.h"
#include "pm/NativeWindows.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace pm
{
namespace
{

constexpr ULONG kErrorBeepFrequency = 880;
constexpr ULONG kErrorBeepMilliseconds = 100;
constexpr USHORT kShiftFlags = KC_SHIFT | KC_CTRL | KC_ALT;

enum class EventKind
{
    Mouse,     // a mouse message for the window under the pointer
    Key,       // a WM_CHAR for the focus window
    Activate,  // the desktop activated or deactivated a native window
    Configure, // the desktop moved or sized a native window
    State,     // the desktop minimized, maximized or restored a native window
};

struct Event
{
    EventKind kind = EventKind::Mouse;
    HWND top = 0;
    ULONG msg = 0;
    ULONG time = 0;
    // Mouse: the point in top's coordinates and on the screen, the shift keys
    // (with WHEEL_HORIZONTAL for a sideways wheel) and the wheel's turn.
    POINTL at{0, 0};
    POINTL screen{0, 0};
    USHORT kc = 0;
    SHORT notches = 0;
    // Key: the message's parameters.
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    // The desktop's changes.
    bool active = false;
    RECTL rect{0, 0, 0, 0};
    ULONG state = 0;
};

struct Press
{
    HWND top = 0;
    POINTL at{0, 0};
    Clock::time_point time{};
};

struct SystemQueue
{
    std::mutex mutex;
    std::deque<Event> events;
    HWND capture = 0;
    POINTL pointer{0, 0}; // screen
    USHORT kc = 0;        // the shift keys of the last mouse event
    HPOINTER shape = 0;
    std::array<std::optional<Press>, 3> lastPress;
};

SystemQueue& System()
{
    static auto* system = new SystemQueue;
    return *system;
}

// The number of events in the system queue, for the message loops' cheap
// look and for Pending.
std::atomic<std::size_t> gPending{0};

ULONG Milliseconds(Clock::time_point when)
{
    return static_cast<ULONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

SHORT ClampShort(LONG value)
{
    return static_cast<SHORT>(std::clamp<LONG>(value, -32768, 32767));
}

MPARAM PointParam(const POINTL& point)
{
    return MPFROM2SHORT(static_cast<USHORT>(ClampShort(point.x)),
                        static_cast<USHORT>(ClampShort(point.y)));
}

bool IsDesktopChild(HWND hwnd)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = Windows().Find(hwnd);
    return window && window->parent == DesktopHandle();
}

std::shared_ptr<Queue> QueueOf(HWND hwnd)
{
    std::shared_ptr<Window> window = hwnd != 0 ? Windows().Find(hwnd) : nullptr;
    return window ? window->queue : nullptr;
}

bool IsButtonPress(ULONG msg)
{
    return msg >= WM_BUTTON1DOWN && msg <= WM_MOUSELAST && (msg - WM_BUTTON1DOWN) % 3 != 1;
}

// ---- where windows are -----------------------------------------------------

struct Candidate
{
    HWND hwnd = 0;
    POINTL at{0, 0};   // the point in the window's coordinates
    bool asks = false; // its class has CS_HITTEST
};

bool Contains(const Window& window, const POINTL& at, const SIZEL& screen)
{
    const LONG cx = window.handle == DesktopHandle() ? screen.cx : window.cx;
    const LONG cy = window.handle == DesktopHandle() ? screen.cy : window.cy;
    return at.x >= 0 && at.y >= 0 && at.x < cx && at.y < cy;
}

// The visible windows under a point of window's coordinates, deepest first:
// each child that holds the point (topmost first) with its own, then the
// window itself. So the window after one in the list is the one below it, or
// else its parent. depth limits how many levels of children are looked at.
void CollectLocked(const Window& window, const POINTL& at, int depth, const SIZEL& screen,
                   std::vector<Candidate>& out)
{
    if (depth > 0)
    {
        for (HWND child : window.children)
        {
            std::shared_ptr<Window> inner = Windows().Find(child);
            if (!inner || (inner->style & WS_VISIBLE) == 0)
            {
                continue;
            }
            const POINTL inside{at.x - inner->x, at.y - inner->y};
            if (Contains(*inner, inside, screen))
            {
                CollectLocked(*inner, inside, depth - 1, screen, out);
            }
        }
    }
    out.push_back({window.handle, at, (window.windowClass->style & CS_HITTEST) != 0});
}

std::vector<Candidate> CandidatesAt(HWND hwnd, const POINTL& at, int depth)
{
    const SIZEL screen = ScreenSize();
    std::vector<Candidate> candidates;
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (window && (window->style & WS_VISIBLE) != 0 && Contains(*window, at, screen))
    {
        CollectLocked(*window, at, depth, screen, candidates);
    }
    return candidates;
}

// The top-level window under a point of the screen; 0 for none.
HWND TopLevelAt(const POINTL& screen)
{
    std::vector<Candidate> candidates = CandidatesAt(DesktopHandle(), screen, 1);
    return candidates.size() > 1 ? candidates.front().hwnd : 0;
}

// The window itself when it and every parent are enabled, else the parent of
// the outermost disabled one; 0 when that would be the desktop.
HWND EnabledAncestor(HWND hwnd)
{
    std::lock_guard lock(TreeLock());
    HWND result = hwnd;
    for (std::shared_ptr<Window> window = Windows().Find(hwnd);
         window && window->handle != DesktopHandle() && window->handle != ObjectHandle();
         window = Windows().Find(window->parent))
    {
        if ((window->style & WS_DISABLED) != 0)
        {
            result = window->parent;
        }
    }
    return result == DesktopHandle() || result == ObjectHandle() ? 0 : result;
}

// ---- the system queue ------------------------------------------------------

// The window whose thread takes the event: the capture or the top-level
// window for the mouse, the focus (else the active window) for keys.
HWND TakerLocked(const SystemQueue& system, const Event& event)
{
    switch (event.kind)
    {
    case EventKind::Key:
        if (const HWND focus = WinQueryFocus(HWND_DESKTOP); focus != 0)
        {
            return focus;
        }
        return WinQueryActiveWindow(HWND_DESKTOP);
    case EventKind::Mouse:
        return system.capture != 0 && Windows().Contains(system.capture) ? system.capture
                                                                         : event.top;
    default:
        return event.top;
    }
}

void CountLocked(const SystemQueue& system)
{
    gPending.store(system.events.size(), std::memory_order_release);
}

// Drops the events at the head that nobody can take; the queue whose thread
// takes the head now, if any.
std::shared_ptr<Queue> SettleHeadLocked(SystemQueue& system)
{
    while (!system.events.empty())
    {
        std::shared_ptr<Queue> owner = QueueOf(TakerLocked(system, system.events.front()));
        if (owner && owner->alive.load(std::memory_order_acquire))
        {
            return owner;
        }
        system.events.pop_front();
        CountLocked(system);
    }
    return nullptr;
}

void Wake(const std::shared_ptr<Queue>& queue)
{
    if (queue)
    {
        WakeQueue(*queue);
    }
}

// Adds the events at the end of the system queue; adjust (under the lock)
// may change each or answer false to leave it out.
template <typename Adjust>
void Enqueue(std::vector<Event> events, Adjust adjust)
{
    SystemQueue& system = System();
    std::shared_ptr<Queue> head;
    {
        std::lock_guard lock(system.mutex);
        for (Event& event : events)
        {
            if (!adjust(system, event))
            {
                continue;
            }
            const bool coalesces = !system.events.empty() &&
                                   system.events.back().kind == event.kind &&
                                   system.events.back().top == event.top &&
                                   ((event.kind == EventKind::Mouse && event.msg == WM_MOUSEMOVE &&
                                     system.events.back().msg == WM_MOUSEMOVE) ||
                                    event.kind == EventKind::Configure);
            if (coalesces)
            {
                system.events.back() = event;
            }
            else
            {
                system.events.push_back(event);
            }
        }
        CountLocked(system);
        head = SettleHeadLocked(system);
    }
    Wake(head);
}

void Enqueue(Event event)
{
    Enqueue({event}, [](SystemQueue&, Event&) { return true; });
}

std::optional<Event> MouseEvent(HWND hwndTop, ULONG msg, LONG x, LONG y, USHORT kc,
                                Clock::time_point when)
{
    POINTL screen{x, y};
    if (hwndTop == 0 || !Windows().Contains(hwndTop) ||
        !WinMapWindowPoints(hwndTop, HWND_DESKTOP, &screen, 1))
    {
        return std::nullopt;
    }
    Event event;
    event.kind = EventKind::Mouse;
    event.top = hwndTop;
    event.msg = msg;
    event.time = Milliseconds(when);
    event.at = {x, y};
    event.screen = screen;
    event.kc = kc & kShiftFlags;
    return event;
}

void EnqueueMouse(const Event& mouse)
{
    Enqueue({mouse},
            [](SystemQueue& system, Event& event)
            {
                system.pointer = event.screen;
                system.kc = event.kc & kShiftFlags;
                return true;
            });
}

// A press that follows the last press of its button closely enough becomes a
// double click; the press after a double click starts anew.
void MakeClickLocked(SystemQueue& system, Event& event, int button, Clock::time_point when)
{
    std::optional<Press>& last = system.lastPress[button - 1];
    const bool doubles = last && last->top == event.top && when >= last->time &&
                         when - last->time <= kDoubleClickTime &&
                         std::abs(event.at.x - last->at.x) <= kDoubleClickDistance &&
                         std::abs(event.at.y - last->at.y) <= kDoubleClickDistance;
    if (doubles)
    {
        event.msg += 2; // WM_BUTTONnDOWN to WM_BUTTONnDBLCLK
        last.reset();
    }
    else
    {
        last = Press{event.top, event.at, when};
    }
}

Event DesktopEvent(EventKind kind, HWND hwndTop)
{
    Event event;
    event.kind = kind;
    event.top = hwndTop;
    event.time = Milliseconds(Clock::now());
    return event;
}

// ---- keys ------------------------------------------------------------------

// The WM_CHARs of a key: one, or two for a character beyond 16 bits.
std::vector<Event> KeyEvents(USHORT kc, USHORT vk, char32_t character, UCHAR scanCode)
{
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    {
        character = 0;
    }
    USHORT flags = kc & ~(KC_CHAR | KC_VIRTUALKEY | KC_SCANCODE);
    flags |= character != 0 ? KC_CHAR : 0;
    flags |= vk != 0 ? KC_VIRTUALKEY : 0;
    flags |= scanCode != 0 ? KC_SCANCODE : 0;
    std::vector<USHORT> units;
    if (character > 0xFFFF)
    {
        const char32_t offset = character - 0x10000;
        units = {static_cast<USHORT>(0xD800 + (offset >> 10)),
                 static_cast<USHORT>(0xDC00 + (offset & 0x3FF))};
    }
    else
    {
        units = {static_cast<USHORT>(character)};
    }
    std::vector<Event> events;
    for (USHORT unit : units)
    {
        Event event;
        event.kind = EventKind::Key;
        event.msg = WM_CHAR;
        event.time = Milliseconds(Clock::now());
        event.mp1 = MPFROMSH2CH(flags, 1, scanCode);
        event.mp2 = MPFROM2SHORT(unit, vk);
        events.push_back(event);
    }
    return events;
}

// The characters of well-formed UTF-8.
std::vector<char32_t> DecodeUtf8(std::string_view text)
{
    std::vector<char32_t> characters;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
        {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        characters.push_back(value);
        i += static_cast<std::size_t>(length);
    }
    return characters;
}

// ---- taking input ----------------------------------------------------------

struct MsgFilter
{
    HWND window = 0;
    ULONG first = 0;
    ULONG last = 0;

    bool TakesMsg(ULONG msg) const
    {
        if (first == 0 && last == 0)
        {
            return true;
        }
        return first <= last ? msg >= first && msg <= last : msg < last || msg > first;
    }
    bool TakesWindow(HWND hwnd) const { return window == 0 || WinIsChild(hwnd, window); }
    bool Takes(const QMSG& qmsg) const { return TakesMsg(qmsg.msg) && TakesWindow(qmsg.hwnd); }
};

// Input messages this thread took from the system queue but has not returned
// yet: looked at without removing, or left out by a filter.
struct Taken
{
    HMQ hmq = 0;
    std::deque<QMSG> messages;
};

thread_local Taken tTaken;

Taken& TakenOf(const Queue& queue)
{
    if (tTaken.hmq != queue.handle)
    {
        tTaken.hmq = queue.handle;
        tTaken.messages.clear();
    }
    return tTaken;
}

bool TakeTaken(Taken& taken, const MsgFilter& filter, bool remove, QMSG& qmsg)
{
    for (auto it = taken.messages.begin(); it != taken.messages.end();)
    {
        if (!Windows().Contains(it->hwnd))
        {
            it = taken.messages.erase(it);
            continue;
        }
        if (filter.Takes(*it))
        {
            qmsg = *it;
            if (remove)
            {
                taken.messages.erase(it);
            }
            return true;
        }
        ++it;
    }
    return false;
}

// The window a mouse event will probably reach, for a filter's sake.
HWND LikelyMouseTarget(const Event& event, bool captured, HWND taker)
{
    if (captured)
    {
        return taker;
    }
    std::vector<Candidate> candidates = CandidatesAt(event.top, event.at, INT_MAX);
    return candidates.empty() ? event.top : candidates.front().hwnd;
}

struct Next
{
    std::optional<Event> event;
    HWND taker = 0;
    bool captured = false;
    std::shared_ptr<Queue> wake;
};

// The first event of the system queue for this thread that the filter takes,
// out of the queue. Only the thread of the head takes anything: behind an
// event of another thread nothing is taken, and that thread is woken. The
// desktop's changes are taken whatever the filter says.
Next TakeNext(Queue& queue, const MsgFilter& filter)
{
    Next next;
    SystemQueue& system = System();
    std::lock_guard lock(system.mutex);
    std::shared_ptr<Queue> head = SettleHeadLocked(system);
    if (!head)
    {
        return next;
    }
    if (head.get() != &queue)
    {
        next.wake = head;
        return next;
    }
    auto& events = system.events;
    for (auto it = events.begin(); it != events.end();)
    {
        const HWND taker = TakerLocked(system, *it);
        std::shared_ptr<Queue> owner = QueueOf(taker);
        if (!owner)
        {
            it = events.erase(it);
            continue;
        }
        if (owner.get() != &queue)
        {
            break;
        }
        const bool captured = it->kind == EventKind::Mouse && taker == system.capture;
        const bool isInput = it->kind == EventKind::Mouse || it->kind == EventKind::Key;
        const bool takes =
            !isInput ||
            (filter.TakesMsg(it->msg) &&
             (filter.window == 0 ||
              filter.TakesWindow(
                  it->kind == EventKind::Key ? taker : LikelyMouseTarget(*it, captured, taker))));
        if (takes)
        {
            next.event = *it;
            next.taker = taker;
            next.captured = captured;
            const bool wasHead = it == events.begin();
            events.erase(it);
            CountLocked(system);
            if (wasHead)
            {
                std::shared_ptr<Queue> after = SettleHeadLocked(system);
                next.wake = after.get() != &queue ? after : nullptr;
            }
            return next;
        }
        ++it;
    }
    CountLocked(system);
    return next;
}

struct Target
{
    HWND hwnd = 0;
    LONG hit = HT_NORMAL;
};

// The window under the pointer that takes a mouse message, asking the
// windows with CS_HITTEST on the way.
Target HitTarget(const Event& event)
{
    for (const Candidate& candidate : CandidatesAt(event.top, event.at, INT_MAX))
    {
        LONG hit = HT_NORMAL;
        if (candidate.asks)
        {
            hit = static_cast<SHORT>(SHORT1FROMMR(
                WinSendMsg(candidate.hwnd, WM_HITTEST, PointParam(candidate.at), nullptr)));
        }
        if (hit == HT_TRANSPARENT)
        {
            continue;
        }
        if (hit == HT_ERROR)
        {
            platform::driver::Current().Beep(kErrorBeepFrequency, kErrorBeepMilliseconds);
        }
        if (hit == HT_DISCARD || hit == HT_ERROR)
        {
            return {};
        }
        return {EnabledAncestor(candidate.hwnd), hit};
    }
    return {};
}

// A press on a top-level window that is not active activates it first; a
// press on a popup leaves the activation where it is.
void ActivateOnClick(HWND top)
{
    if (WinQueryActiveWindow(HWND_DESKTOP) != top && IsDesktopChild(top) && !IsPopup(top) &&
        WinIsWindowEnabled(top))
    {
        WinSetActiveWindow(HWND_DESKTOP, top);
    }
}

POINTL PointIn(HWND hwnd, const Event& event)
{
    POINTL point = event.at;
    if (TopLevelOf(hwnd) == event.top)
    {
        WinMapWindowPoints(event.top, hwnd, &point, 1);
    }
    else
    {
        point = event.screen;
        WinMapWindowPoints(HWND_DESKTOP, hwnd, &point, 1);
    }
    return point;
}

// The message a mouse event becomes, or none. A message for a window of
// another thread is posted to it.
std::optional<QMSG> MouseMessage(const Event& event, const Next& next, const Queue& queue)
{
    if (!next.captured && IsButtonPress(event.msg))
    {
        ActivateOnClick(event.top);
    }
    const Target target = next.captured ? Target{next.taker, HT_NORMAL} : HitTarget(event);
    if (target.hwnd == 0)
    {
        return std::nullopt;
    }
    const MPARAM mp1 = PointParam(PointIn(target.hwnd, event));
    const MPARAM mp2 =
        event.msg == WM_MOUSEWHEEL
            ? MPFROM2SHORT(static_cast<USHORT>(event.notches), event.kc)
            : MPFROM2SHORT(static_cast<USHORT>(static_cast<SHORT>(target.hit)), event.kc);
    std::shared_ptr<Queue> owner = QueueOf(target.hwnd);
    if (!owner)
    {
        return std::nullopt;
    }
    if (owner.get() != &queue)
    {
        WinPostMsg(target.hwnd, event.msg, mp1, mp2);
        return std::nullopt;
    }
    return QMSG{target.hwnd, event.msg, mp1, mp2, event.time, event.screen, 0};
}

void ApplyDesktopChange(const Event& event)
{
    DesktopChangeScope fromDesktop;
    switch (event.kind)
    {
    case EventKind::Activate:
        if (event.active)
        {
            // A window disabled by a modal dialog stays inactive.
            if (WinIsWindowEnabled(event.top))
            {
                WinSetActiveWindow(HWND_DESKTOP, event.top);
            }
        }
        else if (WinQueryActiveWindow(HWND_DESKTOP) == event.top)
        {
            WinSetFocus(HWND_DESKTOP, 0);
        }
        break;
    case EventKind::Configure:
        WinSetWindowPos(event.top, 0, event.rect.xLeft, event.rect.yBottom,
                        event.rect.xRight - event.rect.xLeft, event.rect.yTop - event.rect.yBottom,
                        SWP_MOVE | SWP_SIZE);
        break;
    case EventKind::State:
        WinSetWindowPos(event.top, 0, 0, 0, 0, 0,
                        event.state & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE));
        break;
    default:
        break;
    }
}

// The input source of the message loops: the input message for this thread
// at the head of the system queue.
bool TakeInput(Queue& queue, HWND hwndFilter, ULONG first, ULONG last, bool remove, QMSG& qmsg)
{
    Taken& taken = TakenOf(queue);
    if (taken.messages.empty() && gPending.load(std::memory_order_acquire) == 0)
    {
        return false;
    }
    const MsgFilter filter{hwndFilter != 0 ? Resolve(hwndFilter) : 0, first, last};
    for (;;)
    {
        if (TakeTaken(taken, filter, remove, qmsg))
        {
            return true;
        }
        Next next = TakeNext(queue, filter);
        Wake(next.wake);
        if (!next.event)
        {
            return false;
        }
        const Event& event = *next.event;
        if (event.kind == EventKind::Key && hm::IsHelpKeyDown(event.mp1, event.mp2))
        {
            hm::PostHelpKey(next.taker);
        }
        else if (event.kind == EventKind::Key)
        {
            POINTL pointer{0, 0};
            WinQueryPointerPos(HWND_DESKTOP, &pointer);
            taken.messages.push_back(
                QMSG{next.taker, WM_CHAR, event.mp1, event.mp2, event.time, pointer, 0});
        }
        else if (event.kind == EventKind::Mouse)
        {
            if (std::optional<QMSG> message = MouseMessage(event, next, queue))
            {
                taken.messages.push_back(*message);
            }
        }
        else
        {
            ApplyDesktopChange(event);
        }
    }
}

const bool kInputSourceInstalled = (SetInputSource(TakeInput), true);

// ---- default handling ------------------------------------------------------

MRESULT CharToOwner(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    return owner != 0 ? WinSendMsg(owner, WM_CHAR, mp1, mp2) : MRFROMLONG(FALSE);
}

void ShowPointerFor(HWND hwnd)
{
    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    HPOINTER pointer = arrow;
    if (owner != 0)
    {
        const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
        pointer = LONGFROMMR(
            WinSendMsg(owner, WM_CONTROLPOINTER, MPFROMSHORT(id), MPFROMLONG(LONG(arrow))));
    }
    WinSetPointer(HWND_DESKTOP, pointer);
}

MRESULT WheelToParent(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (parent == 0 || parent == DesktopHandle() || parent == ObjectHandle())
    {
        return MRFROMLONG(FALSE);
    }
    POINTL point{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
    WinMapWindowPoints(hwnd, parent, &point, 1);
    return WinSendMsg(parent, WM_MOUSEWHEEL, PointParam(point), mp2);
}

void TellDriverCapture(HWND capture)
{
    const HWND top = capture != 0 ? TopLevelOf(capture) : 0;
    platform::driver::Current().SetCapture(top != 0 && IsDesktopChild(top) ? top : 0);
}

} // namespace

bool DefaultInputProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result)
{
    switch (msg)
    {
    case WM_CHAR:
        result = CharToOwner(hwnd, mp1, mp2);
        return true;
    case WM_MOUSEMOVE:
        ShowPointerFor(hwnd);
        result = MRFROMLONG(TRUE);
        return true;
    case WM_MOUSEWHEEL:
        result = WheelToParent(hwnd, mp1, mp2);
        return true;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DOWN:
    case WM_BUTTON3UP:
    case WM_BUTTON3DBLCLK:
        result = MRFROMLONG(FALSE);
        return true;
    default:
        return false;
    }
}

void ForgetInputOf(HWND hwnd)
{
    SystemQueue& system = System();
    bool released = false;
    {
        std::lock_guard lock(system.mutex);
        if (system.capture == hwnd)
        {
            system.capture = 0;
            released = true;
        }
        for (std::optional<Press>& press : system.lastPress)
        {
            if (press && press->top == hwnd)
            {
                press.reset();
            }
        }
    }
    if (released)
    {
        TellDriverCapture(0);
    }
}

void MouseButtonAt(HWND hwndTop, int button, bool down, LONG x, LONG y, USHORT kc,
                   Clock::time_point when)
{
    if (button < 1 || button > 3)
    {
        return;
    }
    const ULONG press = WM_BUTTON1DOWN + 3 * static_cast<ULONG>(button - 1);
    std::optional<Event> mouse = MouseEvent(hwndTop, down ? press : press + 1, x, y, kc, when);
    if (!mouse)
    {
        return;
    }
    Enqueue({*mouse},
            [button, down, when](SystemQueue& system, Event& event)
            {
                system.pointer = event.screen;
                system.kc = event.kc;
                if (down)
                {
                    MakeClickLocked(system, event, button, when);
                }
                return true;
            });
}

} // namespace pm

// ---- what the screen reports -----------------------------------------------

namespace pm::input
{

void MouseMove(HWND hwndTop, LONG x, LONG y, USHORT kc)
{
    if (std::optional<Event> mouse = MouseEvent(hwndTop, WM_MOUSEMOVE, x, y, kc, Clock::now()))
    {
        EnqueueMouse(*mouse);
    }
}

void MouseButton(HWND hwndTop, int button, bool down, LONG x, LONG y, USHORT kc)
{
    MouseButtonAt(hwndTop, button, down, x, y, kc, Clock::now());
}

void MouseWheel(HWND hwndTop, LONG x, LONG y, LONG notches, bool horizontal, USHORT kc)
{
    std::optional<Event> mouse = MouseEvent(hwndTop, WM_MOUSEWHEEL, x, y, kc, Clock::now());
    if (!mouse || notches == 0)
    {
        return;
    }
    mouse->notches = ClampShort(notches);
    mouse->kc |= horizontal ? WHEEL_HORIZONTAL : 0;
    EnqueueMouse(*mouse);
}

void Key(USHORT kc, USHORT vk, char32_t character, UCHAR scanCode)
{
    Enqueue(KeyEvents(kc, vk, character, scanCode), [](SystemQueue&, Event&) { return true; });
}

void Text(const char* utf8)
{
    if (utf8 == nullptr || !IsValidUtf8(utf8))
    {
        return;
    }
    std::vector<Event> events;
    for (char32_t character : DecodeUtf8(utf8))
    {
        for (const Event& event : KeyEvents(0, 0, character, 0))
        {
            events.push_back(event);
        }
    }
    Enqueue(std::move(events), [](SystemQueue&, Event&) { return true; });
}

void Activated(HWND hwndTop, bool active)
{
    Event event = DesktopEvent(EventKind::Activate, hwndTop);
    event.active = active;
    Enqueue(event);
}

void CloseRequested(HWND hwndTop)
{
    WinPostMsg(hwndTop, WM_CLOSE, nullptr, nullptr);
}

void Configured(HWND hwndTop, const RECTL& screen)
{
    Event event = DesktopEvent(EventKind::Configure, hwndTop);
    event.rect = screen;
    Enqueue(event);
}

void StateChanged(HWND hwndTop, ULONG swpState)
{
    Event event = DesktopEvent(EventKind::State, hwndTop);
    event.state = swpState;
    Enqueue(event);
}

void CaptureLost()
{
    SystemQueue& system = System();
    std::lock_guard lock(system.mutex);
    system.capture = 0;
}

bool Pending()
{
    return gPending.load(std::memory_order_acquire) != 0;
}

} // namespace pm::input

using namespace pm;

// ---- keyboard and mouse input ----------------------------------------------

HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren)
{
    if (pptl == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    if (!FindWindow(hwnd))
    {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    std::vector<Candidate> candidates =
        CandidatesAt(Resolve(hwnd), *pptl, fChildren != FALSE ? INT_MAX : 1);
    return candidates.empty() ? 0 : candidates.front().hwnd;
}

BOOL WinSetCapture(HWND /*hwndDesktop*/, HWND hwnd)
{
    HWND capture = 0;
    if (hwnd != 0)
    {
        std::shared_ptr<Window> window = FindWindow(hwnd);
        if (!window || !window->queue)
        {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        capture = window->handle;
    }
    SystemQueue& system = System();
    {
        std::lock_guard lock(system.mutex);
        if (system.capture == capture)
        {
            return TRUE;
        }
        system.capture = capture;
    }
    TellDriverCapture(capture);
    return TRUE;
}

HWND WinQueryCapture(HWND /*hwndDesktop*/)
{
    SystemQueue& system = System();
    std::lock_guard lock(system.mutex);
    return system.capture != 0 && Windows().Contains(system.capture) ? system.capture : 0;
}

BOOL WinQueryPointerPos(HWND /*hwndDesktop*/, PPOINTL pptl)
{
    if (pptl == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    SystemQueue& system = System();
    std::lock_guard lock(system.mutex);
    *pptl = system.pointer;
    return TRUE;
}

BOOL WinSetPointerPos(HWND /*hwndDesktop*/, LONG x, LONG y)
{
    const POINTL screen{x, y};
    SystemQueue& system = System();
    HWND capture = 0;
    USHORT kc = 0;
    {
        std::lock_guard lock(system.mutex);
        system.pointer = screen;
        capture = system.capture;
        kc = system.kc;
    }
    platform::driver::Current().SetPointerPos(screen);
    const HWND top = capture != 0 ? TopLevelOf(capture) : TopLevelAt(screen);
    POINTL at = screen;
    if (top != 0 && WinMapWindowPoints(HWND_DESKTOP, top, &at, 1))
    {
        pm::input::MouseMove(top, at.x, at.y, kc);
    }
    return TRUE;
}

BOOL WinSetPointer(HWND /*hwndDesktop*/, HPOINTER hptr)
{
    if (hptr != 0 && !platform::gpi::FindPointer(hptr))
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    SystemQueue& system = System();
    {
        std::lock_guard lock(system.mutex);
        if (system.shape == hptr)
        {
            return TRUE;
        }
        system.shape = hptr;
    }
    platform::driver::Current().SetPointer(hptr);
    return TRUE;
}

HPOINTER WinQueryPointer(HWND /*hwndDesktop*/)
{
    SystemQueue& system = System();
    std::lock_guard lock(system.mutex);
    return system.shape;
}
