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

#include <cstdio>
#include <cstring>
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
        RunWindow(mainWindow);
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
