// Update areas, WM_PAINT and the presentation spaces on the top-level
// windows' backing surfaces.
#include "pm/Paint.h"

#include "driver/Driver.h"
#include "gpi/Surface.h"
#include "gpi/SystemPointers.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <utility>

namespace pm
{
namespace
{

using platform::gpi::Surface;

// A window painted in this frame waits for the next one before it paints again.
constexpr auto kFrame = std::chrono::milliseconds(16);

// Right and top edges are exclusive, so {5, 0, 5, 10} is empty. Inverted rectangles count as empty
// too, which the results of Intersection rely on.
bool IsEmpty(const RECTL& r)
{
    return r.xLeft >= r.xRight || r.yBottom >= r.yTop;
}

// Rectangles that do not meet give an inverted result, not a zero one: {0, 0, 10, 10} and {20, 0,
// 30, 10} give {20, 0, 10, 10}. Test the result with IsEmpty before using it.
RECTL Intersection(const RECTL& a, const RECTL& b)
{
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
                 std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
}

RECTL Offset(RECTL r, LONG dx, LONG dy)
{
    return RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
}

RECTL Bounds(const std::vector<RECTL>& rects)
{
    RECTL bounds{0, 0, 0, 0};
    for (const RECTL& r : rects)
    {
        // The first rectangle replaces the empty start value instead of being joined with it;
        // otherwise {50, 50, 60, 60} alone would grow to {0, 0, 60, 60}. An empty list keeps the
        // zero rectangle.
        bounds = IsEmpty(bounds)
                     ? r
                     : RECTL{std::min(bounds.xLeft, r.xLeft), std::min(bounds.yBottom, r.yBottom),
                             std::max(bounds.xRight, r.xRight), std::max(bounds.yTop, r.yTop)};
    }
    return bounds;
}

// The parts of each rectangle outside cut.
std::vector<RECTL> Subtract(const std::vector<RECTL>& rects, const RECTL& cut)
{
    std::vector<RECTL> out;
    for (const RECTL& r : rects)
    {
        const RECTL common = Intersection(r, cut);
        if (IsEmpty(common))
        {
            out.push_back(r);
            continue;
        }
        // Below and above take the full width, left and right only the height of the cut, so the
        // pieces never overlap. Cutting {4, 4, 6, 6} out of {0, 0, 10, 10} leaves {0, 0, 10, 4},
        // {0, 6, 10, 10}, {0, 4, 4, 6} and {6, 4, 10, 6}.
        const RECTL pieces[] = {
            {r.xLeft, r.yBottom, r.xRight, common.yBottom},         // below
            {r.xLeft, common.yTop, r.xRight, r.yTop},               // above
            {r.xLeft, common.yBottom, common.xLeft, common.yTop},   // left
            {common.xRight, common.yBottom, r.xRight, common.yTop}, // right
        };
        for (const RECTL& piece : pieces)
        {
            if (!IsEmpty(piece))
            {
                out.push_back(piece);
            }
        }
    }
    return out;
}

// Empty overlaps are dropped, so an empty list as the result means that nothing is left.
std::vector<RECTL> Clipped(const std::vector<RECTL>& rects, const RECTL& to)
{
    std::vector<RECTL> out;
    for (const RECTL& r : rects)
    {
        if (RECTL common = Intersection(r, to); !IsEmpty(common))
        {
            out.push_back(common);
        }
    }
    return out;
}

RECTL WholeWindow(const Window& window)
{
    return RECTL{0, 0, window.cx, window.cy};
}

RECTL InParent(const Window& window)
{
    return RECTL{window.x, window.y, window.x + window.cx, window.y + window.cy};
}

bool IsRoot(HWND hwnd)
{
    return hwnd == DesktopHandle() || hwnd == ObjectHandle();
}

// ---- under the tree lock ---------------------------------------------------

// Windows with an update area, in the order they got it.
std::vector<HWND>& Dirty()
{
    // Made on first use and never deleted, so it can be used during static initialization and
    // still exists while statics are destroyed at exit.
    static auto* dirty = new std::vector<HWND>;
    return *dirty;
}

// Keyed by the handle of the top-level window. SurfaceForLocked adds and replaces the entries and
// drops those of windows that are gone.
std::map<HWND, std::shared_ptr<Surface>>& Surfaces()
{
    static auto* surfaces = new std::map<HWND, std::shared_ptr<Surface>>;
    return *surfaces;
}

// Visible and drawn up to the desktop.
bool IsShowingLocked(const Window& start)
{
    const Window* window = &start;
    std::shared_ptr<Window> holder;
    while (!IsRoot(window->handle))
    {
        if ((window->style & WS_VISIBLE) == 0 || window->updateDisabled)
        {
            return false;
        }
        // holder keeps the parent alive while window points into it; without it the plain pointer
        // could dangle after this statement.
        holder = Windows().Find(window->parent);
        if (!holder)
        {
            return false;
        }
        window = holder.get();
    }
    // A chain that ends at the object window instead of the desktop is not on the screen.
    return window->handle == DesktopHandle();
}

// Records rect, in window coordinates, as needing paint and collects each affected queue once in
// woken. The caller wakes those queues after it has released the tree lock.
void AddUpdateLocked(Window& window, const RECTL& rect, bool children,
                     std::vector<std::shared_ptr<Queue>>& woken)
{
    const RECTL area = Intersection(rect, WholeWindow(window));
    if (IsEmpty(area))
    {
        return;
    }
    // An empty update area does not prove that the window is missing from the list: WinBeginPaint
    // and WinValidateRect empty the area but leave the entry for TakePaint to sweep out. The
    // search prevents a second entry.
    if (window.update.empty() &&
        std::find(Dirty().begin(), Dirty().end(), window.handle) == Dirty().end())
    {
        Dirty().push_back(window.handle);
    }
    // Cutting the new area out first keeps the rectangles free of overlap. With {0, 0, 10, 10}
    // recorded, adding {5, 0, 15, 10} leaves {0, 0, 5, 10} and {5, 0, 15, 10}; adding the same
    // area twice leaves it once.
    window.update = Subtract(window.update, area);
    window.update.push_back(area);
    if (window.queue && std::find(woken.begin(), woken.end(), window.queue) == woken.end())
    {
        woken.push_back(window.queue);
    }
    if (!children)
    {
        return;
    }
    for (HWND child : window.children)
    {
        // A hidden child is drawn when it is shown, not before.
        std::shared_ptr<Window> inner = Windows().Find(child);
        if (inner && (inner->style & WS_VISIBLE) != 0)
        {
            // Moves the area into the child's coordinates: for a child at (20, 30), {0, 0, 50, 50}
            // becomes {-20, -30, 30, 20}, which the call then clips to the child's own rectangle.
            AddUpdateLocked(*inner, Offset(area, -inner->x, -inner->y), true, woken);
        }
    }
}

// Unlike AddUpdateLocked, this goes into hidden children as well, so an area recorded before they
// were hidden is removed too. A window left without an update area stays in Dirty until the next
// TakePaint.
void RemoveUpdateLocked(Window& window, const RECTL& rect, bool children)
{
    window.update = Subtract(window.update, rect);
    if (!children)
    {
        return;
    }
    for (HWND child : window.children)
    {
        if (std::shared_ptr<Window> inner = Windows().Find(child))
        {
            RemoveUpdateLocked(*inner, Offset(rect, -inner->x, -inner->y), true);
        }
    }
}

struct Placement
{
    HWND top = 0;
    POINTL origin{0, 0};        // the window's lower left in the top-level window
    std::vector<RECTL> visible; // the window's drawable part, top-level coordinates
};

// Where the window lies in its top-level window, and what of it may be drawn:
// its rectangle within every parent's, less its children and, with
// WS_CLIPSIBLINGS, the siblings above it (also those of its parents that
// clip siblings).
std::optional<Placement> PlaceLocked(const Window& target)
{
    Placement placement;
    std::vector<const Window*> chain; // target first
    // chain holds plain pointers; these references keep the parents they point to alive until the
    // function returns. The target itself is kept alive by the caller.
    std::vector<std::shared_ptr<Window>> holders;
    const Window* window = &target;
    while (!IsRoot(window->handle))
    {
        chain.push_back(window);
        std::shared_ptr<Window> parent = Windows().Find(window->parent);
        if (!parent)
        {
            return std::nullopt;
        }
        holders.push_back(parent);
        window = parent.get();
    }
    // The target is the desktop or the object window, which lies in no top-level window.
    if (chain.empty())
    {
        return std::nullopt;
    }
    placement.top = chain.back()->handle;
    // Origins of every window of the chain in the top-level window.
    std::vector<POINTL> origins(chain.size());
    POINTL origin{0, 0};
    // Runs from the top-level window down to the target. The top-level window's own position is
    // skipped, since coordinates count from its lower left. A target at (5, 5) in a child at (10,
    // 20) of the top-level window gets the origin (15, 25).
    for (std::size_t i = chain.size(); i-- > 0;)
    {
        if (i + 1 < chain.size())
        {
            origin.x += chain[i]->x;
            origin.y += chain[i]->y;
        }
        origins[i] = origin;
    }
    placement.origin = origins[0];
    std::vector<RECTL> visible{Offset(WholeWindow(target), origins[0].x, origins[0].y)};
    for (std::size_t i = 0; i < chain.size(); ++i)
    {
        const Window& link = *chain[i];
        visible = Clipped(visible, Offset(WholeWindow(link), origins[i].x, origins[i].y));
        // The top-level window ends the chain, and its siblings are not cut out: each top-level
        // window has a surface of its own, so they cannot draw over each other there.
        if ((link.style & WS_CLIPSIBLINGS) == 0 || i + 1 >= chain.size())
        {
            continue;
        }
        const POINTL parentOrigin = origins[i + 1];
        for (HWND sibling : chain[i + 1]->children)
        {
            if (sibling == link.handle)
            {
                break; // the rest lie below it
            }
            std::shared_ptr<Window> above = Windows().Find(sibling);
            if (above && (above->style & WS_VISIBLE) != 0)
            {
                visible =
                    Subtract(visible, Offset(InParent(*above), parentOrigin.x, parentOrigin.y));
            }
        }
    }
    // Visible children are cut out whatever the target's style, so painting a parent leaves the
    // pixels of its children alone.
    for (HWND child : target.children)
    {
        std::shared_ptr<Window> inner = Windows().Find(child);
        if (inner && (inner->style & WS_VISIBLE) != 0)
        {
            visible =
                Subtract(visible, Offset(InParent(*inner), placement.origin.x, placement.origin.y));
        }
    }
    placement.visible = std::move(visible);
    return placement;
}

std::shared_ptr<Surface> SurfaceForLocked(const Window& top)
{
    if (top.cx <= 0 || top.cy <= 0)
    {
        return nullptr;
    }
    auto& surfaces = Surfaces();
    std::erase_if(surfaces, [](const auto& entry) { return !Windows().Contains(entry.first); });
    const int scale = platform::gpi::DisplayScale();
    std::shared_ptr<Surface>& surface = surfaces[top.handle];
    // A change of size or display scale gives the window a new surface instead of resizing the old
    // one. Whoever still holds the old pointer keeps the old surface alive.
    if (!surface || surface->Width() != top.cx || surface->Height() != top.cy ||
        surface->Scale() != scale)
    {
        surface = Surface::Create(top.cx, top.cy, scale);
    }
    return surface;
}

bool MatchesFilter(HWND hwnd, HWND hwndFilter, ULONG first, ULONG last)
{
    // Two zeros let every message through. With first greater than last the range is turned round:
    // WM_PAINT passes only if it lies outside the span from last to first, both ends excluded from
    // passing.
    if (first != 0 || last != 0)
    {
        const bool inside = first <= last ? WM_PAINT >= first && WM_PAINT <= last
                                          : WM_PAINT < last || WM_PAINT > first;
        if (!inside)
        {
            return false;
        }
    }
    if (hwndFilter == 0)
    {
        return true;
    }
    const HWND filter = Resolve(hwndFilter);
    // Looks at the window and then its parents, so a filter on a frame also lets the paint
    // messages of the windows inside it through.
    for (std::shared_ptr<Window> window = Windows().Find(hwnd); window;
         window = Windows().Find(window->parent))
    {
        if (window->handle == filter)
        {
            return true;
        }
    }
    return false;
}

// Makes up a WM_PAINT for the first window of this queue that has an update area, passes the
// filter and is due. The area is not cleared here: the message comes again until WinBeginPaint or
// WinValidateRect takes the area away.
bool TakePaint(Queue& queue, HWND hwndFilter, ULONG first, ULONG last, bool remove, QMSG& qmsg,
               Clock::time_point& nextDue)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(TreeLock());
    auto& dirty = Dirty();
    // After this sweep every handle left belongs to an existing window with an update area, which
    // is why the loop below uses the result of Find unchecked. The tree lock keeps it so.
    std::erase_if(dirty,
                  [](HWND hwnd)
                  {
                      std::shared_ptr<Window> window = Windows().Find(hwnd);
                      return !window || window->update.empty();
                  });
    for (HWND hwnd : dirty)
    {
        std::shared_ptr<Window> window = Windows().Find(hwnd);
        if (window->queue.get() != &queue || !MatchesFilter(hwnd, hwndFilter, first, last))
        {
            continue;
        }
        const Clock::time_point due = window->lastPaint + kFrame;
        // A window last painted at 100 ms is due at 116 ms. Asked at 110 ms, it is passed over and
        // nextDue is lowered to 116 ms at the latest, so the caller learns when to ask again.
        if (now < due)
        {
            nextDue = std::min(nextDue, due);
            continue;
        }
        // A mere look at the queue must not start the wait for the next frame, or the message just
        // seen could not be fetched right after.
        if (remove)
        {
            window->lastPaint = now;
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
        qmsg = QMSG{hwnd, WM_PAINT, nullptr, nullptr, static_cast<ULONG>(ms.count()), {0, 0}, 0};
        return true;
    }
    return false;
}

// ---- presentation spaces of windows ----------------------------------------

struct OpenPS
{
    HWND top = 0;
    RECTL changed{}; // top-level coordinates
};

// Guards OpenSpaces only. The functions here take it after releasing the tree lock, never while
// holding it; keeping to that rules out a deadlock between the two.
std::mutex& PSLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<HPS, OpenPS>& OpenSpaces()
{
    static auto* spaces = new std::map<HPS, OpenPS>;
    return *spaces;
}

// Atomic because it may be set on one thread while CloseWindowPS reads it on another.
std::atomic<SurfaceChanged> gSurfaceChanged{nullptr};

void Wake(const std::vector<std::shared_ptr<Queue>>& queues)
{
    for (const std::shared_ptr<Queue>& queue : queues)
    {
        WakeQueue(*queue);
    }
}

// A presentation space on the window's top-level surface in the window's
// coordinates, clipped to what of the window may be drawn and, with area, to
// that part of it (window coordinates).
HPS OpenWindowPS(HWND hwnd, const std::optional<std::vector<RECTL>>& area)
{
    std::shared_ptr<Surface> surface;
    Placement placement;
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = FindWindow(hwnd);
        if (!window)
        {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
        std::optional<Placement> placed = PlaceLocked(*window);
        std::shared_ptr<Window> top = placed ? Windows().Find(placed->top) : nullptr;
        if (!top)
        {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
        surface = SurfaceForLocked(*top);
        placement = std::move(*placed);
        if (!IsShowingLocked(*window))
        {
            placement.visible.clear(); // nothing of a hidden window may be drawn
        }
    }
    // The top-level window has no width or no height, so there is nothing to draw on.
    if (!surface)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<RECTL> clip = placement.visible;
    // No area, as from WinGetPS, means all of the drawable part. An area that is an empty list, as
    // from WinBeginPaint without an update, means none of it.
    if (area)
    {
        std::vector<RECTL> wanted;
        for (const RECTL& r : *area)
        {
            wanted.push_back(Offset(r, placement.origin.x, placement.origin.y));
        }
        std::vector<RECTL> both;
        // Neither list overlaps within itself, so the common parts of all pairs do not overlap
        // either.
        for (const RECTL& w : wanted)
        {
            for (const RECTL& c : Clipped(clip, w))
            {
                both.push_back(c);
            }
        }
        clip = std::move(both);
    }
    // An empty list would mean the whole surface: clip to nothing instead.
    const RECTL changed = Bounds(clip);
    if (clip.empty())
    {
        clip.push_back(RECTL{0, 0, 0, 0});
    }
    // clip is moved away here, so its bounds had to be taken before. The origin set next makes (0,
    // 0) of the presentation space the window's lower left corner.
    const HPS hps = platform::gpi::CreateSurfacePS(surface, std::move(clip));
    if (hps == 0 || !platform::gpi::SetSurfaceOrigin(hps, placement.origin))
    {
        GpiDestroyPS(hps);
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(PSLock());
    // CloseWindowPS looks the space up here to learn which top-level window to present and which
    // part of it.
    OpenSpaces()[hps] = OpenPS{placement.top, changed};
    return hps;
}

// Returns false for a space that OpenWindowPS did not make or that is closed already. The entry is
// removed under the lock, so of two calls for one space only the first destroys it.
bool CloseWindowPS(HPS hps)
{
    OpenPS open;
    {
        std::lock_guard lock(PSLock());
        auto it = OpenSpaces().find(hps);
        if (it == OpenSpaces().end())
        {
            return false;
        }
        open = it->second;
        OpenSpaces().erase(it);
    }
    GpiDestroyPS(hps);
    // The clip was empty, so no pixel can have changed and the driver is not bothered.
    if (IsEmpty(open.changed))
    {
        return true;
    }
    // Presents the bounds of the whole clip, whatever was really drawn. No lock is held here, so
    // neither the driver nor the callback runs under one.
    platform::driver::Current().Present(open.top, open.changed);
    if (SurfaceChanged notify = gSurfaceChanged.load(); notify != nullptr)
    {
        notify(open.top, open.changed);
    }
    return true;
}

// Installs TakePaint during static initialization, before anything asks for it by name; the
// constant exists only for that side effect.
const bool kPaintSourceInstalled = (SetPaintSource(TakePaint), true);

} // namespace

void SetSurfaceChanged(SurfaceChanged notify)
{
    gSurfaceChanged.store(notify);
}

// Does not look at the frame time, so it is also true while TakePaint still holds a window back.
// The update area is checked because Dirty may hold entries that are no longer current.
bool PaintPending(const Queue& queue)
{
    std::lock_guard lock(TreeLock());
    for (HWND hwnd : Dirty())
    {
        std::shared_ptr<Window> window = Windows().Find(hwnd);
        if (window && window->queue.get() == &queue && !window->update.empty())
        {
            return true;
        }
    }
    return false;
}

// Only looks a surface up and never makes one: the result is null for the desktop, for inner
// windows and for a top-level window on which no presentation space has been opened yet.
std::shared_ptr<platform::gpi::Surface> BackingSurface(HWND hwndTop)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwndTop);
    if (!window || IsRoot(window->handle) || !IsRoot(window->parent))
    {
        return nullptr;
    }
    auto it = Surfaces().find(window->handle);
    return it != Surfaces().end() ? it->second : nullptr;
}

std::optional<ULONG> BackingPixel(HWND hwndTop, LONG x, LONG y)
{
    std::shared_ptr<Surface> surface = BackingSurface(hwndTop);
    if (!surface)
    {
        return std::nullopt;
    }
    const HPS hps = platform::gpi::CreateSurfacePS(surface);
    if (hps == 0)
    {
        return std::nullopt;
    }
    std::optional<ULONG> pixel = platform::gpi::QueryPixel(hps, x, y);
    GpiDestroyPS(hps);
    return pixel;
}

// Draws nothing, but WinBeginPaint takes the update area away; without that, TakePaint would offer
// WM_PAINT for this window again every frame.
void PaintByDefault(HWND hwnd)
{
    RECTL paint{};
    if (const HPS hps = WinBeginPaint(hwnd, 0, &paint); hps != 0)
    {
        WinEndPaint(hps);
    }
}

} // namespace pm

using namespace pm;

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren)
{
    std::vector<std::shared_ptr<Queue>> woken;
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = FindWindow(hwnd);
        if (!window)
        {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        if (IsRoot(window->handle))
        {
            return TRUE;
        }
        // A window that is not showing gathers no update area, and the call still succeeds.
        if (!IsShowingLocked(*window))
        {
            return TRUE;
        }
        AddUpdateLocked(*window, prcl != nullptr ? *prcl : WholeWindow(*window),
                        fIncludeChildren != FALSE, woken);
    }
    // Done after the block has released the tree lock, as the threads woken need that lock in
    // TakePaint.
    Wake(woken);
    return TRUE;
}

BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    RemoveUpdateLocked(*window, prcl != nullptr ? *prcl : WholeWindow(*window),
                       fIncludeChildren != FALSE);
    return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    const RECTL bounds = Bounds(window->update);
    if (prcl != nullptr)
    {
        *prcl = bounds;
    }
    // FALSE stands for a bad handle as well as for nothing to paint; only the bad handle sets an
    // error. The rectangle is the bounds of the area and may cover parts that need no paint.
    return IsEmpty(bounds) ? FALSE : TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS /*hps*/, PRECTL prclPaint)
{
    std::vector<RECTL> update;
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = FindWindow(hwnd);
        if (!window || IsRoot(window->handle))
        {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
        // Taken out in one step under the lock: whatever is invalidated from now on, even during
        // this painting, starts a new area and leads to another WM_PAINT.
        update = std::exchange(window->update, {});
    }
    if (prclPaint != nullptr)
    {
        *prclPaint = Bounds(update);
    }
    return OpenWindowPS(hwnd, update);
}

BOOL WinEndPaint(HPS hps)
{
    return CloseWindowPS(hps) ? TRUE : FALSE;
}

HPS WinGetPS(HWND hwnd)
{
    return OpenWindowPS(hwnd, std::nullopt);
}

BOOL WinReleasePS(HPS hps)
{
    // Spaces of windows are tried first; a handle unknown there may still be a screen space.
    return CloseWindowPS(hps) || platform::gpi::ReleaseScreenPS(hps) ? TRUE : FALSE;
}

BOOL WinUpdateWindow(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    bool needsPaint = false;
    {
        std::lock_guard lock(TreeLock());
        needsPaint = !window->update.empty();
    }
    if (needsPaint)
    {
        // Sent straight to the window procedure, past the queue and the frame time of TakePaint,
        // and outside the tree lock.
        WinSendMsg(window->handle, WM_PAINT, nullptr, nullptr);
    }
    // The children are listed only after the parent has painted, so those its procedure made or
    // destroyed are accounted for. A child that fails does not change the result.
    for (HWND child : ChildrenOf(window->handle))
    {
        WinUpdateWindow(child);
    }
    return TRUE;
}
