// DrgDragFiles: the program's files dragged out through the desktop.
#include "dos/Namespace.h"
#include "drg/DragState.h"
#include "driver/Driver.h"
#include "pm/WindowManager.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace drg
{
namespace
{

using platform::driver::DragOp;
using platform::driver::DragOutcome;

// A drag that runs; the driver's answer may come on any thread, also after
// the loop has given up waiting for it.
struct Outgoing
{
    HWND source = 0;
    HMQ hmq = 0;
    std::mutex mutex;
    bool done = false;
    bool ownDrop = false;
    DragOutcome outcome;
};

std::mutex& ActiveLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<Outgoing>& Active()
{
    static auto* active = new std::shared_ptr<Outgoing>;
    return *active;
}

bool DragEnded(void* context)
{
    auto* drag = static_cast<Outgoing*>(context);
    std::lock_guard lock(drag->mutex);
    return drag->done;
}

bool StillThere(const std::string& native)
{
    struct stat facts
    {
    };
    return ::lstat(native.c_str(), &facts) == 0 || errno != ENOENT;
}

// The DF_ flags of file i, whose native path is native (none: it was not
// dragged), the index-th of the files dragged.
USHORT FlagsOf(const Outgoing& drag, const std::optional<std::string>& native, std::size_t index)
{
    const DragOp op = drag.outcome.op;
    if (!native)
    {
        return op == DragOp::Move ? DF_MOVE : 0;
    }
    if (drag.ownDrop)
    {
        // A window of the program took the names; the file moved only if
        // it has left its place.
        return op == DragOp::Move && !StillThere(*native) ? DF_MOVE | DF_SUCCESSFUL : DF_SUCCESSFUL;
    }
    const std::vector<bool>& succeeded = drag.outcome.succeeded;
    const bool ok = succeeded.empty() || (index < succeeded.size() && succeeded[index]);
    return static_cast<USHORT>((op == DragOp::Move ? DF_MOVE : 0) | (ok ? DF_SUCCESSFUL : 0));
}

} // namespace

HWND OutgoingSource()
{
    std::lock_guard lock(ActiveLock());
    return Active() ? Active()->source : 0;
}

void NoteOwnDrop()
{
    std::lock_guard lock(ActiveLock());
    if (Active())
    {
        std::lock_guard drag(Active()->mutex);
        Active()->ownDrop = true;
    }
}

} // namespace drg

using namespace drg;

BOOL DrgDragFiles(HWND hwnd, const PCSZ* apszFiles, const PCSZ* /*apszTypes*/,
                  const PCSZ* /*apszTargets*/, ULONG cFiles, HPOINTER hptrDrag, ULONG /*vkTerm*/,
                  BOOL /*fSourceRender*/, ULONG /*ulReserved*/)
{
    const std::shared_ptr<pm::Window> window = pm::FindWindow(hwnd);
    const std::shared_ptr<pm::Queue> queue = pm::CurrentQueue();
    if (!window || !queue || window->queue != queue)
    {
        pm::SetError(!window ? PMERR_INVALID_HWND : PMERR_NOT_OWNER_THREAD);
        return FALSE;
    }
    if (apszFiles == nullptr || cFiles == 0)
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    for (ULONG i = 0; i < cFiles; ++i)
    {
        if (apszFiles[i] == nullptr)
        {
            pm::SetError(PMERR_INVALID_PARAMETER);
            return FALSE;
        }
    }

    std::vector<std::optional<std::string>> natives;
    platform::driver::OutgoingDrag request;
    for (ULONG i = 0; i < cFiles; ++i)
    {
        std::string native;
        if (dosfs::ToNative(apszFiles[i], dosfs::Resolve::Existing, native) == NO_ERROR)
        {
            request.nativePaths.push_back(native);
            natives.emplace_back(std::move(native));
        }
        else
        {
            natives.emplace_back();
        }
    }
    if (request.nativePaths.empty())
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    request.pointer = hptrDrag != 0 ? hptrDrag : WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);

    auto drag = std::make_shared<Outgoing>();
    drag->source = hwnd;
    drag->hmq = queue->handle;
    {
        std::lock_guard lock(ActiveLock());
        if (Active())
        {
            pm::SetError(PMERR_INVALID_PARAMETER);
            return FALSE;
        }
        Active() = drag;
    }

    // The desktop's drag has the pointer from here on.
    if (WinQueryCapture(HWND_DESKTOP) != 0)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    platform::driver::Current().StartDrag(pm::TopLevelOf(hwnd), request,
                                          [drag](DragOutcome outcome)
                                          {
                                              {
                                                  std::lock_guard lock(drag->mutex);
                                                  if (drag->done)
                                                  {
                                                      return;
                                                  }
                                                  drag->done = true;
                                                  drag->outcome = std::move(outcome);
                                              }
                                              WinPostQueueMsg(drag->hmq, WM_NULL, nullptr, nullptr);
                                          });
    const bool ended = pm::RunModalLoop(queue->hab, MSGF_DRAG, DragEnded, drag.get());
    {
        std::lock_guard lock(ActiveLock());
        Active().reset();
    }
    if (!ended)
    {
        return FALSE;
    }
    {
        std::lock_guard lock(drag->mutex);
        if (drag->outcome.op == DragOp::None)
        {
            return FALSE;
        }
    }

    std::size_t index = 0;
    for (ULONG i = 0; i < cFiles; ++i)
    {
        if (WinIsWindow(0, hwnd) == FALSE)
        {
            break;
        }
        USHORT flags = 0;
        {
            std::lock_guard lock(drag->mutex);
            flags = FlagsOf(*drag, natives[i], index);
        }
        if (natives[i])
        {
            ++index;
        }
        const HSTR name = DrgAddStrHandle(apszFiles[i]);
        WinSendMsg(hwnd, DM_DRAGFILECOMPLETE, MPFROMLONG(static_cast<LONG>(name)),
                   MPFROMSHORT(flags));
        DrgDeleteStrHandle(name);
    }
    return TRUE;
}
