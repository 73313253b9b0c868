// Drags from the desktop: one thread of the drag manager tells the windows,
// in the order the desktop reported, and gives their answers back.
#include "drg/Desktop.h"

#include "dos/Namespace.h"
#include "drg/DragState.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace drg::desktop
{
namespace
{

using platform::driver::kDragCopy;
using platform::driver::kDragMove;

enum class Kind
{
    Over,
    Leave,
    Drop,
};

struct Report
{
    Kind kind = Kind::Over;
    HWND top = 0;
    POINTL at{0, 0};
    DragOffer offer;
    std::function<void(DragOp)> answer;
};

// The drag going on now; only the drag thread touches it.
struct Session
{
    DragOffer offer;
    PDRAGINFO dinfo = nullptr; // null: none of the files is in a drive
    HWND top = 0;
    POINTL at{0, 0};
    bool placed = false;
    HWND target = 0;            // the window that answered last
    DragOp op = DragOp::None;   // what a drop on it would be
    std::vector<HWND> refusing; // answered DOR_NEVERDROP
};

struct Worker
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Report> reports;
    bool working = false;
    bool leaveHeld = false;
    pm::Clock::time_point leaveDue{};
    std::optional<Session> session;
};

Worker& Shared()
{
    static auto* worker = new Worker;
    return *worker;
}

// ---- the files as DOS names ------------------------------------------------

// A name of no file (a link to a file since deleted, a folder since moved) is
// nothing to drop. A link is an entry of its own, whether or not it leads
// anywhere.
bool NamesAFile(const std::string& native)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(native, error));
}

std::optional<ItemNames> NamesOf(const std::string& native)
{
    std::string dos;
    if (native.empty() || !NamesAFile(native) || dosfs::ToDos(native, dos) != NO_ERROR ||
        dos.empty())
    {
        return std::nullopt;
    }
    if (dos.back() == '\\')
    {
        return ItemNames{dos, ""};
    }
    const std::size_t cut = dos.rfind('\\');
    if (cut == std::string::npos)
    {
        return std::nullopt;
    }
    return ItemNames{dos.substr(0, cut + 1), dos.substr(cut + 1)};
}

USHORT SupportedOps(unsigned ops)
{
    return static_cast<USHORT>(((ops & kDragCopy) != 0 ? DO_COPYABLE : 0) |
                               ((ops & kDragMove) != 0 ? DO_MOVEABLE : 0));
}

USHORT OperationOf(DragOp op)
{
    switch (op)
    {
    case DragOp::Copy:
        return DO_COPY;
    case DragOp::Move:
        return DO_MOVE;
    case DragOp::None:
        break;
    }
    return DO_DEFAULT;
}

// What a DOR_DROP answer with the operation op means for the files.
DragOp Agreed(USHORT op, const DragOffer& offer)
{
    DragOp agreed = DragOp::None;
    if (op == DO_COPY)
    {
        agreed = DragOp::Copy;
    }
    else if (op == DO_MOVE)
    {
        agreed = DragOp::Move;
    }
    else if (op == DO_DEFAULT)
    {
        agreed = offer.suggested != DragOp::None ? offer.suggested
                 : (offer.ops & kDragMove) != 0  ? DragOp::Move
                                                 : DragOp::Copy;
    }
    const unsigned needed = agreed == DragOp::Copy   ? kDragCopy
                            : agreed == DragOp::Move ? kDragMove
                                                     : 0;
    return needed != 0 && (offer.ops & needed) != 0 ? agreed : DragOp::None;
}

SHORT Clamp(LONG value)
{
    return static_cast<SHORT>(std::clamp<LONG>(value, -32768, 32767));
}

// ---- the session -----------------------------------------------------------

void Tell(HWND hwnd, ULONG msg, const Session& session)
{
    if (hwnd != 0)
    {
        WinSendMsg(hwnd, msg, MPFROMP(session.dinfo), nullptr);
    }
}

void EndSession(Worker& worker, bool leave)
{
    if (!worker.session)
    {
        return;
    }
    Session& session = *worker.session;
    if (leave)
    {
        Tell(session.target, DM_DRAGLEAVE, session);
    }
    if (session.dinfo != nullptr)
    {
        ReleaseSystemDraginfo(session.dinfo);
    }
    worker.session.reset();
}

Session& SessionFor(Worker& worker, const DragOffer& offer)
{
    if (worker.session && worker.session->offer.nativePaths != offer.nativePaths)
    {
        EndSession(worker, true);
    }
    if (!worker.session)
    {
        Session session;
        session.offer = offer;
        std::vector<ItemNames> items;
        for (const std::string& native : offer.nativePaths)
        {
            if (std::optional<ItemNames> names = NamesOf(native))
            {
                items.push_back(std::move(*names));
            }
        }
        session.dinfo = MakeSystemDraginfo(items, OutgoingSource(), SupportedOps(offer.ops));
        worker.session = std::move(session);
    }
    else
    {
        worker.session->offer.ops = offer.ops;
        worker.session->offer.suggested = offer.suggested;
    }
    return *worker.session;
}

bool Refusing(const Session& session, HWND hwnd)
{
    return std::find(session.refusing.begin(), session.refusing.end(), hwnd) !=
           session.refusing.end();
}

// Asks the window at the session's new place, and its parents while they
// leave the question to the default processing, whether the files may be
// dropped there.
DragOp Ask(Session& session, HWND top, POINTL at)
{
    session.top = top;
    session.at = at;
    session.placed = true;
    if (session.dinfo == nullptr)
    {
        return DragOp::None;
    }
    POINTL screen = at;
    WinMapWindowPoints(top, HWND_DESKTOP, &screen, 1);
    session.dinfo->xDrop = Clamp(screen.x);
    session.dinfo->yDrop = Clamp(screen.y);
    session.dinfo->usOperation = OperationOf(session.offer.suggested);

    const HWND desktop = pm::DesktopHandle();
    std::vector<HWND> chain;
    for (HWND hwnd = WinWindowFromPoint(top, &at, TRUE); hwnd != 0 && hwnd != desktop;
         hwnd = WinQueryWindow(hwnd, QW_PARENT))
    {
        chain.push_back(hwnd);
    }
    // The window left behind hears of it before the next one is asked.
    if (session.target != 0 && std::find(chain.begin(), chain.end(), session.target) == chain.end())
    {
        Tell(session.target, DM_DRAGLEAVE, session);
        session.target = 0;
    }

    HWND answered = 0;
    DragOp op = DragOp::None;
    const MPARAM where = MPFROM2SHORT(static_cast<USHORT>(session.dinfo->xDrop),
                                      static_cast<USHORT>(session.dinfo->yDrop));
    for (HWND hwnd : chain)
    {
        if (Refusing(session, hwnd))
        {
            answered = hwnd;
            break;
        }
        const MRESULT reply = WinSendMsg(hwnd, DM_DRAGOVER, MPFROMP(session.dinfo), where);
        const USHORT indicator = SHORT1FROMMR(reply);
        if (indicator == 0)
        {
            continue;
        }
        answered = hwnd;
        if (indicator == DOR_DROP)
        {
            op = Agreed(SHORT2FROMMR(reply), session.offer);
        }
        else if (indicator == DOR_NEVERDROP)
        {
            session.refusing.push_back(hwnd);
        }
        break;
    }
    if (session.target != 0 && session.target != answered)
    {
        Tell(session.target, DM_DRAGLEAVE, session);
    }
    session.target = answered;
    session.op = op;
    return op;
}

void Answer(const Report& report, DragOp op)
{
    if (report.answer)
    {
        report.answer(op);
    }
}

void Handle(Worker& worker, Report& report)
{
    switch (report.kind)
    {
    case Kind::Over:
    {
        Session& session = SessionFor(worker, report.offer);
        Answer(report, Ask(session, report.top, report.at));
        return;
    }
    case Kind::Drop:
    {
        Session& session = SessionFor(worker, report.offer);
        if (!session.placed || session.top != report.top || session.at.x != report.at.x ||
            session.at.y != report.at.y)
        {
            Ask(session, report.top, report.at);
        }
        const DragOp op = session.target != 0 ? session.op : DragOp::None;
        if (op != DragOp::None)
        {
            session.dinfo->usOperation = OperationOf(op);
            Tell(session.target, DM_DROP, session);
            if (OutgoingSource() != 0)
            {
                NoteOwnDrop();
            }
        }
        EndSession(worker, op == DragOp::None);
        Answer(report, op);
        return;
    }
    case Kind::Leave:
        // Held by the thread's loop; see Run.
        return;
    }
}

void Run()
{
    Worker& worker = Shared();
    std::unique_lock lock(worker.mutex);
    for (;;)
    {
        if (worker.reports.empty() && worker.leaveHeld)
        {
            const bool more = worker.wake.wait_until(lock, worker.leaveDue,
                                                     [&] { return !worker.reports.empty(); });
            if (!more)
            {
                worker.leaveHeld = false;
                worker.working = true;
                lock.unlock();
                EndSession(worker, true);
                lock.lock();
                worker.working = false;
                continue;
            }
        }
        worker.wake.wait(lock, [&] { return !worker.reports.empty(); });
        Report report = std::move(worker.reports.front());
        worker.reports.pop_front();
        worker.working = true;
        if (report.kind == Kind::Leave)
        {
            // A leave of the window the drag is over now is held; one of a
            // window it has already left says nothing.
            if (worker.session && worker.session->top == report.top)
            {
                worker.leaveHeld = true;
                worker.leaveDue = pm::Clock::now() + kLeaveGrace;
            }
            worker.working = false;
            continue;
        }
        const bool wasHeld = std::exchange(worker.leaveHeld, false);
        lock.unlock();
        if (wasHeld && worker.session &&
            worker.session->offer.nativePaths != report.offer.nativePaths)
        {
            EndSession(worker, true);
        }
        Handle(worker, report);
        lock.lock();
        worker.working = false;
    }
}

void Queue(Report report)
{
    static std::once_flag started;
    std::call_once(started, [] { std::thread(Run).detach(); });
    Worker& worker = Shared();
    {
        std::lock_guard lock(worker.mutex);
        worker.reports.push_back(std::move(report));
    }
    worker.wake.notify_one();
}

} // namespace

void DragOver(HWND hwndTop, LONG x, LONG y, const DragOffer& offer,
              std::function<void(DragOp)> answer)
{
    Queue(Report{Kind::Over, hwndTop, POINTL{x, y}, offer, std::move(answer)});
}

void DragLeave(HWND hwndTop)
{
    Queue(Report{Kind::Leave, hwndTop, POINTL{0, 0}, DragOffer{}, nullptr});
}

void Drop(HWND hwndTop, LONG x, LONG y, const DragOffer& offer, std::function<void(DragOp)> answer)
{
    Queue(Report{Kind::Drop, hwndTop, POINTL{x, y}, offer, std::move(answer)});
}

bool Busy()
{
    Worker& worker = Shared();
    std::lock_guard lock(worker.mutex);
    return !worker.reports.empty() || worker.working || worker.leaveHeld;
}

} // namespace drg::desktop
