// The entry point's start-up and tear-down.
#include "shell/Startup.h"

#include "finder/MainWindow.h"
#include "finder/SearchCriteria.h"
#include "finder/Settings.h"
#include "framework/FrameworkClasses.h"
#include "framework/FrameworkMessages.h"
#include "framework/WindowDesc.h"
#include "platform/codepage.h"
#include "platform/hm.h"
#include "shell/Status.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char* kModuleName = "Tandrel13";
constexpr const char* kTitle = "Tandrel";
constexpr LONG kQueueSize = 32;
constexpr USHORT kMainHelpTable = 4000;
constexpr USHORT kMainWindowId = 3000;
constexpr ULONG kFirstModulePathSize = 261;
constexpr int kNoWindowSystem = 1;

// Whether snprintf's result says that the whole text fitted.
bool Fitted(int length, std::size_t size)
{
    return length >= 0 && std::size_t(length) < size;
}

// The module path up to its last backslash; the whole path when it has none.
std::string ProgramDirectory(const char* modulePath)
{
    const std::string path = modulePath;
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(0, cut);
}

void SetMessageFilePaths(Application& application, const std::string& directory,
                         const char* moduleName)
{
    // A directory too long for the field leaves the bare file name, which
    // the message lookup finds beside the program; a cut path would name
    // another file.
    char(&path)[kAppTextSize] = application.DefaultMessageFile;
    if (!Fitted(std::snprintf(path, sizeof path, "%s\\%s.msg", directory.c_str(), moduleName),
                sizeof path))
    {
        std::snprintf(path, sizeof path, "%s.msg", moduleName);
    }
    std::memcpy(application.CurrentMessageFile, application.DefaultMessageFile, kAppTextSize);
}

void SetHelpLibraryNames(Application& application, const char* moduleName)
{
    std::snprintf(application.DefaultHelpLibrary, kAppTextSize, "%s.hlp", moduleName);
    std::memcpy(application.CurrentHelpLibrary, application.DefaultHelpLibrary, kAppTextSize);
    std::memcpy(application.RequestedHelpLibrary, application.DefaultHelpLibrary, kAppTextSize);
    application.RequestedHelpModule = 0;
}

// SIGTERM (logout, kill), SIGINT and SIGHUP (its terminal closed) close the
// program as its close button does, so that the settings are saved. The
// handler only writes a byte into a pipe; a thread of its own turns that into
// a WM_CLOSE posted to the main window's client, once there is one.
std::atomic<int> gQuitSignalWriteEnd{-1};

extern "C" void NoteQuitSignal(int)
{
    const int savedErrno = errno;
    const int fd = gQuitSignalWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

class QuitSignalWatch
{
public:
    QuitSignalWatch()
    {
        if (pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            signalPipe_[0] = signalPipe_[1] = -1;
            return;
        }
        if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        {
            CloseAll();
            return;
        }
        gQuitSignalWriteEnd.store(signalPipe_[1]);
        struct sigaction action
        {
        };
        action.sa_handler = NoteQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &oldTerm_);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGHUP, &action, &oldHup_);
        watcher_ = std::thread([this]() { Watch(); });
    }

    ~QuitSignalWatch()
    {
        if (watcher_.joinable())
        {
            sigaction(SIGTERM, &oldTerm_, nullptr);
            sigaction(SIGINT, &oldInt_, nullptr);
            sigaction(SIGHUP, &oldHup_, nullptr);
            gQuitSignalWriteEnd.store(-1);
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = write(stopPipe_[1], &byte, 1);
            watcher_.join();
        }
        CloseAll();
    }

    QuitSignalWatch(const QuitSignalWatch&) = delete;
    QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;

    // The window that a quit signal closes; 0 while there is none. A signal
    // that came before is delivered now.
    void Target(HWND client)
    {
        std::lock_guard lock(mutex_);
        target_ = client;
        if (target_ != 0 && pending_)
        {
            pending_ = false;
            WinPostMsg(target_, WM_CLOSE, MPVOID, MPVOID);
        }
    }

private:
    void Watch()
    {
        pollfd fds[2] = {{signalPipe_[0], POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        for (;;)
        {
            if (poll(fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                {
                    continue;
                }
                return;
            }
            if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            {
                return;
            }
            if ((fds[0].revents & POLLIN) != 0)
            {
                char bytes[16];
                while (read(signalPipe_[0], bytes, sizeof bytes) > 0)
                {
                }
                std::lock_guard lock(mutex_);
                if (target_ != 0)
                {
                    WinPostMsg(target_, WM_CLOSE, MPVOID, MPVOID);
                }
                else
                {
                    pending_ = true;
                }
            }
        }
    }

    void CloseAll()
    {
        for (int* fd : {&signalPipe_[0], &signalPipe_[1], &stopPipe_[0], &stopPipe_[1]})
        {
            if (*fd >= 0)
            {
                close(*fd);
                *fd = -1;
            }
        }
    }

    int signalPipe_[2] = {-1, -1};
    int stopPipe_[2] = {-1, -1};
    struct sigaction oldTerm_
    {
    };
    struct sigaction oldInt_
    {
    };
    struct sigaction oldHup_
    {
    };
    std::thread watcher_;
    std::mutex mutex_;
    HWND target_ = 0;
    bool pending_ = false;
};

PVOID HelpTableResource(USHORT id)
{
    return reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(MAKEULONG(id, 0xFFFF)));
}

} // namespace

std::string QueryModulePath()
{
    PIB* process = nullptr;
    TIB* thread = nullptr;
    if (DosGetInfoBlocks(&thread, &process) != NO_ERROR || process == nullptr)
    {
        return {};
    }
    std::vector<char> buffer(kFirstModulePathSize);
    for (;;)
    {
        const APIRET rc =
            DosQueryModuleName(process->pib_hmte, ULONG(buffer.size()), buffer.data());
        if (rc == NO_ERROR)
        {
            return buffer.data();
        }
        if (rc != ERROR_BAD_LENGTH)
        {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

void SetUpPathsFrom(const char* modulePath, const char* moduleName, const char* title)
{
    Application& application = *GetApplication();
    SetMessageFilePaths(application, ProgramDirectory(modulePath), moduleName);
    SetHelpLibraryNames(application, moduleName);
    std::snprintf(application.Title, kAppTextSize, "%s", title);
    application.HelpInstance = 0;
    application.HelpWindow = 0;
    application.ExitCode = 0;
}

void SetUpPaths(const char* moduleName, const char* title)
{
    PIB* process = nullptr;
    TIB* thread = nullptr;
    if (DosGetInfoBlocks(&thread, &process) == NO_ERROR && process != nullptr)
    {
        GetApplication()->ProcessId = process->pib_ulpid;
    }
    SetUpPathsFrom(QueryModulePath().c_str(), moduleName, title);
}

bool InitializePM()
{
    Application& application = *GetApplication();
    application.AnchorBlock = WinInitialize(0);
    if (application.AnchorBlock == 0)
    {
        return false;
    }
    application.MessageQueue = WinCreateMsgQueue(application.AnchorBlock, kQueueSize);
    if (application.MessageQueue == 0)
    {
        return false;
    }
    DesktopDesc.hwnd = DesktopDesc.client = WinQueryDesktopWindow(application.AnchorBlock, 0);
    ObjectDesc.hwnd = ObjectDesc.client = WinQueryObjectWindow(HWND_DESKTOP);
    application.StartFocus = WinQueryFocus(HWND_DESKTOP);
    ResetNotificationDepth();
    WinSetHook(application.AnchorBlock, HMQ_CURRENT, HK_MSGFILTER, MessageFilterHook, 0);
    return true;
}

void ResetSharedState()
{
    searchCriteria = SearchCriteria{};
    SetSettingsDefaults();
    for (ULONG& pageId : notebookPageIds)
    {
        pageId = 0;
    }
}

void RegisterWindowClasses(HAB hab)
{
    RegisterFrameworkClasses(hab);
    RegisterMainWindowClass(hab);
}

void CreateHelpInstance()
{
    Application& application = *GetApplication();
    HELPINIT init{};
    init.cb = sizeof init;
    init.ulReturnCode = 0;
    init.pszTutorialName = nullptr;
    init.phtHelpTable = HelpTableResource(kMainHelpTable);
    init.hmodHelpTableModule = 0;
    init.hmodAccelActionBarModule = 0;
    init.idAccelTable = 0;
    init.idActionBar = 0;
    init.pszHelpWindowTitle = application.Title;
    init.fShowPanelId = 0;
    init.pszHelpLibraryName = application.DefaultHelpLibrary;
    application.HelpInstance = WinCreateHelpInstance(application.AnchorBlock, &init);
    if (init.ulReturnCode != 0)
    {
        application.HelpInstance = 0;
    }
}

void AddToWindowList(HWND frame)
{
    const Application& application = *GetApplication();
    SWCNTRL entry{};
    entry.hwnd = frame;
    entry.hwndIcon = 0;
    entry.hprog = 0;
    entry.idProcess = application.ProcessId;
    entry.idSession = 0;
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    const std::size_t length = CutAtCharacter(application.Title, sizeof entry.szSwtitle - 1);
    std::memcpy(entry.szSwtitle, application.Title, length);
    entry.szSwtitle[length] = '\0';
    WinAddSwitchEntry(&entry);
}

void TerminatePM()
{
    const Application& application = *GetApplication();
    if (application.HelpInstance != 0)
    {
        WinDestroyHelpInstance(application.HelpInstance);
    }
    if (WinIsWindow(application.AnchorBlock, application.StartFocus))
    {
        WinSetFocus(HWND_DESKTOP, application.StartFocus);
    }
    WinDestroyMsgQueue(application.MessageQueue);
    WinTerminate(application.AnchorBlock);
}

int RunProgram()
{
    Application& application = *GetApplication();
    QuitSignalWatch quitSignals;
    ResetSharedState();
    RegisterWindowClasses(application.AnchorBlock);
    CreateHelpInstance();
    SetSearchDefaults();
    ReadSettings();
    InitWindowDesc(mainWindow, kMainWindowId, kFrameType, MainClientProc, 0);
    if (LoadWindow(mainWindow, DesktopDesc))
    {
        AddToWindowList(mainWindow.hwnd);
        application.HelpWindow = mainWindow.hwnd;
        quitSignals.Target(mainWindow.client);
        RunWindow(mainWindow);
        quitSignals.Target(0);
        DestroyLoadedWindow(mainWindow);
    }
    WriteSettings();
    TerminatePM();
    return application.ExitCode;
}

int RunApplication(int argc, char** argv)
{
    Application& application = *GetApplication();
    SetUpPaths(kModuleName, kTitle);
    application.ArgCount = argc;
    application.ArgVector = argv;
    // Without an anchor block and a queue of its own the program can show
    // nothing, and a queue that was there before belongs to someone else:
    // nothing is run and nothing is ended.
    if (!InitializePM())
    {
        return kNoWindowSystem;
    }
    return RunProgram();
}
