// The standard file dialog: the display driver's file chooser, waited for in
// a modal loop of the calling thread so that its windows keep being served.
#include "platform/filedlg.h"

#include "dos/Namespace.h"
#include "driver/Driver.h"
#include "pm/WindowManager.h"

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace pm
{
namespace
{

constexpr ULONG kKnownFlags = FDS_CENTER | FDS_OPEN_DIALOG | FDS_SAVEAS_DIALOG | FDS_HELPBUTTON |
                              FDS_PRELOAD_VOLINFO | FDS_ENABLEFILELB;

// The chooser's answer. The driver may answer on any thread, and after the
// loop has given up (a WM_QUIT), so the waiting side and the driver share it.
struct Answer
{
    std::mutex mutex;
    bool given = false;
    std::optional<std::string> nativePath;
    HMQ queue = 0;
    std::thread::id waiter;
};

bool AnswerGiven(void* context)
{
    auto* answer = static_cast<Answer*>(context);
    std::lock_guard lock(answer->mutex);
    return answer->given;
}

// Where the driver's answer goes: into the shared answer, and a message to
// wake the loop when it comes from another thread. Later answers are ignored.
std::function<void(std::optional<std::string>)> Deliverer(std::shared_ptr<Answer> answer)
{
    return [answer](std::optional<std::string> path)
    {
        HMQ wake = 0;
        {
            std::lock_guard lock(answer->mutex);
            if (answer->given)
            {
                return;
            }
            answer->given = true;
            answer->nativePath = std::move(path);
            if (answer->waiter != std::this_thread::get_id())
            {
                wake = answer->queue;
            }
        }
        if (wake != 0)
        {
            WinPostQueueMsg(wake, WM_NULL, nullptr, nullptr);
        }
    };
}

bool HasWildcard(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

// Where the DOS path's last component starts.
std::size_t NameStart(std::string_view dosPath)
{
    const std::size_t slash = dosPath.find_last_of("\\/");
    if (slash != std::string_view::npos)
    {
        return slash + 1;
    }
    return dosPath.size() >= 2 && dosPath[1] == ':' ? 2 : 0;
}

std::string NativeFolder(std::string_view dosFolder)
{
    std::string dos(dosFolder);
    if (dos.empty() && dosfs::CurrentDirectory(dos) != NO_ERROR)
    {
        return {};
    }
    std::string native;
    return dosfs::ToNative(dos, dosfs::Resolve::Existing, native) == NO_ERROR ? native
                                                                              : std::string();
}

// The chooser's start from szFullFile: a folder and a mask become the folder
// and a filter ("*" and "*.*" filter nothing, a mask alone is in the current
// directory); a file, or a name to save under, is preselected; what does not
// resolve falls back to its folder.
void SetStart(std::string_view dosPath, platform::driver::FileChoice& choice)
{
    if (dosPath.empty())
    {
        return; // the chooser's own start
    }
    const std::size_t nameStart = NameStart(dosPath);
    const std::string_view folder = dosPath.substr(0, nameStart);
    const std::string_view name = dosPath.substr(nameStart);
    if (HasWildcard(name))
    {
        choice.initial = NativeFolder(folder);
        if (name != "*" && name != "*.*")
        {
            choice.patterns.emplace_back(name);
        }
        return;
    }
    std::string native;
    if (dosfs::ToNative(dosPath, dosfs::Resolve::ParentExists, native) == NO_ERROR)
    {
        choice.initial = native;
        return;
    }
    choice.initial = NativeFolder(folder);
}

// The chosen native path as the fully qualified DOS name in szFullFile; false
// (and szFullFile unchanged) when it has none or it does not fit.
bool SetChosen(const std::string& nativePath, FILEDLG& dialog)
{
    std::string dos;
    if (dosfs::ToDos(nativePath, dos) != NO_ERROR)
    {
        dialog.lSRC = FDS_ERR_NOT_ON_A_DRIVE;
        return false;
    }
    if (dos.size() >= FDS_FULLFILE_SIZE)
    {
        dialog.lSRC = FDS_ERR_NAME_TOO_LONG;
        return false;
    }
    std::memcpy(dialog.szFullFile, dos.c_str(), dos.size() + 1);
    return true;
}

// The owner's top-level window, disabled while the chooser shows; 0 when
// there is nothing to disable.
HWND DisableOwner(HWND ownerTop)
{
    if (ownerTop == 0 || !WinIsWindowEnabled(ownerTop))
    {
        return 0;
    }
    WinEnableWindow(ownerTop, FALSE);
    return ownerTop;
}

void EnableOwner(HWND ownerTop)
{
    if (ownerTop == 0 || !WinIsWindow(0, ownerTop))
    {
        return;
    }
    WinEnableWindow(ownerTop, TRUE);
    if (WinQueryActiveWindow(HWND_DESKTOP) == 0 && WinIsWindowVisible(ownerTop))
    {
        WinSetActiveWindow(HWND_DESKTOP, ownerTop);
    }
}

} // namespace
} // namespace pm

using namespace pm;

HWND WinFileDlg(HWND /*hwndParent*/, HWND hwndOwner, PFILEDLG pfild)
{
    const ULONG bothKinds = FDS_OPEN_DIALOG | FDS_SAVEAS_DIALOG;
    if (pfild == nullptr || pfild->cbSize != sizeof(FILEDLG) || (pfild->fl & ~kKnownFlags) != 0 ||
        (pfild->fl & bothKinds) == bothKinds)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<Queue> queue = CurrentQueue();
    if (!queue)
    {
        SetError(PMERR_NO_MSG_QUEUE);
        return 0;
    }
    HWND ownerTop = 0;
    if (hwndOwner != 0 && Resolve(hwndOwner) != DesktopHandle())
    {
        if (!FindWindow(hwndOwner))
        {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
        ownerTop = TopLevelOf(hwndOwner);
    }

    platform::driver::FileChoice choice;
    choice.owner = ownerTop;
    if (pfild->pszTitle != nullptr)
    {
        choice.title = pfild->pszTitle;
    }
    choice.save = (pfild->fl & FDS_SAVEAS_DIALOG) != 0;
    SetStart(std::string_view(pfild->szFullFile, strnlen(pfild->szFullFile, FDS_FULLFILE_SIZE)),
             choice);

    auto answer = std::make_shared<Answer>();
    answer->queue = queue->handle;
    answer->waiter = std::this_thread::get_id();
    const HWND result = ownerTop != 0 ? ownerTop : ObjectHandle();
    const HWND disabled = DisableOwner(ownerTop);
    platform::driver::Current().ModalStarted(result, MSGF_FILEDIALOG);
    platform::driver::Current().ChooseFile(choice, Deliverer(answer));
    RunModalLoop(queue->hab, MSGF_FILEDIALOG, AnswerGiven, answer.get());
    EnableOwner(disabled);

    std::optional<std::string> chosen;
    {
        std::lock_guard lock(answer->mutex);
        chosen = answer->nativePath;
    }
    pfild->lSRC = FDS_SUCCESSFUL;
    pfild->lReturn = chosen && SetChosen(*chosen, *pfild) ? DID_OK : DID_CANCEL;
    return result;
}
