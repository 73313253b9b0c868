// DosExecPgm: starting programs with posix_spawn, never through a shell.
//
// The program: a name with a directory part is a path, a DOS path resolved
// through the drive map (a name starting with '/' is tried as a native path
// first). A bare name is looked for beside the executable, then on PATH, not
// in the current directory. Wherever a name ending in ".EXE" (any case) is
// not found, it is tried again without it, lower-cased ("E.EXE" finds "e").
//
// Children started without waiting are reaped by one thread for all of them,
// which waits for those children alone; other children of the process are
// never touched.
#include "dos/CommandLine.h"
#include "dos/Executable.h"
#include "dos/Namespace.h"
#include "platform/dos.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

constexpr std::string_view kExeSuffix = ".EXE";
constexpr std::size_t kReaperStack = 64 * 1024;
constexpr ULONG kSignalResultBase = 128; // a killed child's result, as shells report it

// ---- finding the program ----------------------------------------------------

bool EndsWithExe(std::string_view name)
{
    if (name.size() <= kExeSuffix.size())
    {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kExeSuffix.size());
    return std::equal(tail.begin(), tail.end(), kExeSuffix.begin(),
                      [](char a, char b)
                      { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// "DIR\EDIT.EXE" as "DIR\edit": the suffix dropped, the last name lower-cased.
std::optional<std::string> WithoutExe(std::string_view name)
{
    if (!EndsWithExe(name))
    {
        return std::nullopt;
    }
    std::string stripped(name.substr(0, name.size() - kExeSuffix.size()));
    const std::size_t cut = stripped.find_last_of("\\/:");
    const std::size_t last = cut == std::string::npos ? 0 : cut + 1;
    if (last == stripped.size())
    {
        return std::nullopt; // nothing but ".EXE" after the directory
    }
    std::transform(stripped.begin() + static_cast<std::ptrdiff_t>(last), stripped.end(),
                   stripped.begin() + static_cast<std::ptrdiff_t>(last),
                   [](char c)
                   { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return stripped;
}

std::vector<std::string> Spellings(std::string_view name)
{
    std::vector<std::string> spellings{std::string(name)};
    if (std::optional<std::string> stripped = WithoutExe(name))
    {
        spellings.push_back(std::move(*stripped));
    }
    return spellings;
}

bool HasDirectory(std::string_view name)
{
    return name.find_first_of("\\/") != std::string_view::npos ||
           (name.size() >= 2 && name[1] == ':');
}

enum class Candidate
{
    Program,     // a file that may run
    NotRunnable, // there, but not a file that may run
    Unreachable, // a directory on the way may not be searched
    Missing
};

Candidate CheckProgram(const std::string& native)
{
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
    {
        return errno == EACCES ? Candidate::Unreachable : Candidate::Missing;
    }
    if (!S_ISREG(st.st_mode) || access(native.c_str(), X_OK) != 0)
    {
        return Candidate::NotRunnable;
    }
    return Candidate::Program;
}

// The outcome of a search: the first program found, else the most telling
// failure (something that cannot run beats nothing at all). While searching
// directories for a bare name, one that may not be searched holds nothing.
struct Search
{
    std::string found;
    APIRET failure = ERROR_FILE_NOT_FOUND;
    bool searching = false;

    bool Try(const std::string& native)
    {
        const Candidate candidate = CheckProgram(native);
        if (candidate == Candidate::Program)
        {
            found = native;
            return true;
        }
        if (candidate == Candidate::NotRunnable ||
            (candidate == Candidate::Unreachable && !searching))
        {
            failure = ERROR_ACCESS_DENIED;
        }
        return false;
    }

    void Fail(APIRET rc)
    {
        if (failure == ERROR_FILE_NOT_FOUND)
        {
            failure = rc;
        }
    }
};

// The absolute directories of PATH: an empty or relative entry would name
// the current directory, which bare names never reach.
std::vector<std::string> PathDirectories()
{
    std::string path;
    if (const char* value = std::getenv("PATH"))
    {
        path = value;
    }
    else
    {
        path.resize(confstr(_CS_PATH, nullptr, 0));
        confstr(_CS_PATH, path.data(), path.size());
        path.resize(std::strlen(path.c_str()));
    }
    std::vector<std::string> directories;
    for (std::size_t pos = 0; pos <= path.size();)
    {
        const std::size_t end = std::min(path.find(':', pos), path.size());
        std::string directory = path.substr(pos, end - pos);
        if (!directory.empty() && directory.front() == '/')
        {
            directories.push_back(std::move(directory));
        }
        pos = end + 1;
    }
    return directories;
}

void SearchBareName(std::string_view name, Search& search)
{
    search.searching = true;
    std::vector<std::string> directories{dosexec::ExecutableDirectory()};
    for (std::string& directory : PathDirectories())
    {
        directories.push_back(std::move(directory));
    }
    for (const std::string& directory : directories)
    {
        if (directory.empty())
        {
            continue;
        }
        for (const std::string& spelling : Spellings(name))
        {
            if (search.Try(directory + (directory.back() == '/' ? "" : "/") + spelling))
            {
                return;
            }
        }
    }
}

void SearchPath(std::string_view name, Search& search)
{
    const std::vector<std::string> spellings = Spellings(name);
    if (name.front() == '/')
    {
        for (const std::string& spelling : spellings)
        {
            if (search.Try(spelling))
            {
                return;
            }
        }
    }
    for (const std::string& spelling : spellings)
    {
        std::string native;
        const APIRET rc = dosfs::ToNative(spelling, dosfs::Resolve::Existing, native);
        if (rc != NO_ERROR)
        {
            search.Fail(rc);
        }
        else if (search.Try(native))
        {
            return;
        }
    }
}

APIRET FindProgram(std::string_view name, std::string& native)
{
    if (name.empty())
    {
        return ERROR_FILE_NOT_FOUND;
    }
    Search search;
    if (HasDirectory(name))
    {
        SearchPath(name, search);
    }
    else
    {
        SearchBareName(name, search);
    }
    if (search.found.empty())
    {
        return search.failure;
    }
    native = std::move(search.found);
    return NO_ERROR;
}

// ---- the arguments ----------------------------------------------------------

// "X:\..." or "X:/..." on a mapped drive; anything else stays as it is.
std::string NativeArgument(std::string argument)
{
    const bool dosPath = argument.size() >= 3 &&
                         std::isalpha(static_cast<unsigned char>(argument[0])) &&
                         argument[1] == ':' && (argument[2] == '\\' || argument[2] == '/');
    std::string native;
    if (dosPath && dosfs::FindDrive(argument[0]) != nullptr &&
        dosfs::ToNative(argument, dosfs::Resolve::ParentExists, native) == NO_ERROR)
    {
        return native;
    }
    return argument;
}

// argv: the first string of the block as it stands, then the arguments of the
// second string, DOS paths made native.
std::vector<std::string> ArgumentVector(PCSZ args, PCSZ fileName)
{
    if (args == nullptr)
    {
        return {fileName};
    }
    std::vector<std::string> argv{args};
    const char* text = args + std::strlen(args) + 1;
    for (std::string& argument : dosexec::SplitArguments(text))
    {
        argv.push_back(NativeArgument(std::move(argument)));
    }
    return argv;
}

// "NAME=value\0...\0\0" as strings.
std::vector<std::string> EnvironmentStrings(PCSZ env)
{
    std::vector<std::string> strings;
    for (const char* entry = env; *entry != '\0'; entry += std::strlen(entry) + 1)
    {
        strings.emplace_back(entry);
    }
    return strings;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings)
    {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// ---- starting and reaping ---------------------------------------------------

APIRET SpawnErrorOf(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_FORMAT;
    case E2BIG:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// The child starts with default signal handling, nothing blocked, no open
// files but the standard three, and in a session of its own when it runs in
// the background.
APIRET Spawn(const std::string& program, std::vector<std::string>& argv,
             std::vector<std::string>* env, bool detached, pid_t& pid)
{
    std::vector<char*> argp = Pointers(argv);
    std::vector<char*> envp = env == nullptr ? std::vector<char*>() : Pointers(*env);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    if (posix_spawnattr_init(&attr) != 0)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (posix_spawn_file_actions_init(&actions) != 0)
    {
        posix_spawnattr_destroy(&attr);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (detached)
    {
        flags |= POSIX_SPAWN_SETSID;
    }
    int rc = posix_spawnattr_setflags(&attr, flags);
    rc = rc != 0 ? rc : posix_spawnattr_setsigmask(&attr, &none);
    rc = rc != 0 ? rc : posix_spawnattr_setsigdefault(&attr, &all);
    rc = rc != 0 ? rc : posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    rc = rc != 0 ? rc
                 : posix_spawn(&pid, program.c_str(), &actions, &attr, argp.data(),
                               env == nullptr ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? NO_ERROR : SpawnErrorOf(rc);
}

bool WaitFor(pid_t pid, int& status)
{
    for (;;)
    {
        if (waitpid(pid, &status, 0) == pid)
        {
            return true;
        }
        if (errno != EINTR)
        {
            return false;
        }
    }
}

void FillResult(int status, RESULTCODES& result)
{
    if (WIFEXITED(status))
    {
        result.codeTerminate = TC_EXIT;
        result.codeResult = static_cast<ULONG>(WEXITSTATUS(status));
        return;
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    switch (signal)
    {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS:
        result.codeTerminate = TC_TRAP;
        break;
    default:
        result.codeTerminate = TC_KILLPROCESS;
        break;
    }
    result.codeResult = kSignalResultBase + static_cast<ULONG>(signal);
}

// Children started without waiting are watched by one thread, through a
// pidfd each, however many there are. A child without a pidfd (the kernel
// has none, or the process is out of descriptors) is a straggler: the thread
// looks for it now and then, and each start looks for them all.
struct Reaper
{
    std::mutex mutex;
    std::vector<pid_t> added;
    std::vector<pid_t> stragglers;
    int wake[2] = {-1, -1};
    bool running = false;
};

constexpr int kStragglerPollMs = 1000;

Reaper& TheReaper()
{
    static Reaper* reaper = new Reaper;
    return *reaper;
}

bool Reaped(pid_t pid)
{
    int status = 0;
    const pid_t rc = waitpid(pid, &status, WNOHANG);
    return rc == pid || (rc < 0 && errno == ECHILD);
}

void ReapStragglers()
{
    Reaper& reaper = TheReaper();
    std::lock_guard lock(reaper.mutex);
    std::erase_if(reaper.stragglers, Reaped);
}

int PidDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

struct Watched
{
    pid_t pid;
    int fd;
};

// The children added since the last look, each with its pidfd or among the
// stragglers; true while there are stragglers.
bool TakeAdded(Reaper& reaper, std::vector<Watched>& watched)
{
    std::lock_guard lock(reaper.mutex);
    for (const pid_t pid : reaper.added)
    {
        const int fd = PidDescriptor(pid);
        if (fd >= 0)
        {
            watched.push_back(Watched{pid, fd});
        }
        else
        {
            reaper.stragglers.push_back(pid);
        }
    }
    reaper.added.clear();
    std::erase_if(reaper.stragglers, Reaped);
    return !reaper.stragglers.empty();
}

void DrainWake(int fd)
{
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0)
    {
    }
}

void* ReapChildren(void* data)
{
    Reaper& reaper = *static_cast<Reaper*>(data);
    std::vector<Watched> watched;
    std::vector<pollfd> fds;
    for (;;)
    {
        const bool stragglers = TakeAdded(reaper, watched);
        fds.assign(1, pollfd{reaper.wake[0], POLLIN, 0});
        for (const Watched& child : watched)
        {
            fds.push_back(pollfd{child.fd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), stragglers ? kStragglerPollMs : -1) < 0)
        {
            continue;
        }
        if (fds[0].revents != 0)
        {
            DrainWake(reaper.wake[0]);
        }
        std::vector<Watched> running;
        for (std::size_t i = 0; i < watched.size(); ++i)
        {
            if (fds[i + 1].revents != 0 && Reaped(watched[i].pid))
            {
                close(watched[i].fd);
            }
            else
            {
                running.push_back(watched[i]);
            }
        }
        watched.swap(running);
    }
    return nullptr;
}

// The reaper thread, with a small stack and every signal blocked; false when
// it cannot start.
bool StartReaper(Reaper& reaper)
{
    if (pipe2(reaper.wake, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        return false;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
    {
        return false;
    }
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attr, kReaperStack) == 0 &&
                         pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_create(&thread, &attr, ReapChildren, &reaper) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attr);
    if (!started)
    {
        close(reaper.wake[0]);
        close(reaper.wake[1]);
        reaper.wake[0] = reaper.wake[1] = -1;
    }
    return started;
}

void ReapLater(pid_t pid)
{
    Reaper& reaper = TheReaper();
    std::lock_guard lock(reaper.mutex);
    if (!reaper.running)
    {
        reaper.running = StartReaper(reaper);
    }
    if (!reaper.running)
    {
        reaper.stragglers.push_back(pid);
        return;
    }
    reaper.added.push_back(pid);
    const char wake = 1;
    (void)!write(reaper.wake[1], &wake, 1);
}

void ReportName(PCHAR objName, LONG cbObjName, std::string_view name)
{
    if (objName == nullptr || cbObjName <= 0)
    {
        return;
    }
    const std::size_t length = std::min(name.size(), static_cast<std::size_t>(cbObjName) - 1);
    std::memcpy(objName, name.data(), length);
    objName[length] = '\0';
}

bool IsKnownFlag(ULONG execFlag)
{
    return execFlag == EXEC_SYNC || execFlag == EXEC_ASYNC || execFlag == EXEC_ASYNCRESULT ||
           execFlag == EXEC_BACKGROUND;
}

APIRET Exec(PCHAR objName, LONG cbObjName, ULONG execFlag, PCSZ args, PCSZ env, RESULTCODES& result,
            PCSZ fileName)
{
    ReapStragglers();
    std::string program;
    APIRET rc = FindProgram(fileName, program);
    if (rc != NO_ERROR)
    {
        ReportName(objName, cbObjName, fileName);
        return rc;
    }
    std::vector<std::string> argv = ArgumentVector(args, fileName);
    std::optional<std::vector<std::string>> environment;
    if (env != nullptr)
    {
        environment = EnvironmentStrings(env);
    }
    pid_t pid = 0;
    rc = Spawn(program, argv, environment ? &*environment : nullptr, execFlag == EXEC_BACKGROUND,
               pid);
    if (rc != NO_ERROR)
    {
        ReportName(objName, cbObjName, fileName);
        return rc;
    }
    if (execFlag != EXEC_SYNC)
    {
        ReapLater(pid);
        result.codeTerminate = static_cast<ULONG>(pid);
        result.codeResult = 0;
        return NO_ERROR;
    }
    // A child that someone else reaped (SIGCHLD ignored) leaves no status.
    int status = 0;
    if (!WaitFor(pid, status))
    {
        status = 0;
    }
    FillResult(status, result);
    return NO_ERROR;
}

} // namespace

APIRET DosExecPgm(PCHAR objName, LONG cbObjName, ULONG execFlag, PCSZ args, PCSZ env,
                  RESULTCODES* pRes, PCSZ fileName)
{
    if (pRes == nullptr || fileName == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    if (execFlag == EXEC_TRACE)
    {
        return ERROR_NOT_SUPPORTED;
    }
    if (!IsKnownFlag(execFlag))
    {
        return ERROR_INVALID_PARAMETER;
    }
    try
    {
        return Exec(objName, cbObjName, execFlag, args, env, *pRes, fileName);
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    catch (const std::length_error&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
