// Threads: their TIDs, DosCreateThread and DosGetInfoBlocks.
#include "dos/CommandLine.h"
#include "dos/Threads.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace dosthread
{
namespace
{

constexpr TID kMainThread = 1;

// Threads outlive static destruction (the registry is used until the last
// one ends), so the registry is never destroyed.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<TID, ThreadFacts> threads;
    TID next = kMainThread + 1;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

TID NewId()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.next++;
}

// What a thread that the platform did not start already has.
Priority KernelPriority()
{
    Priority priority;
    switch (sched_getscheduler(0))
    {
    case SCHED_IDLE:
        priority.priorityClass = PRTYC_IDLETIME;
        break;
    case SCHED_FIFO:
    case SCHED_RR:
        priority.priorityClass = PRTYC_TIMECRITICAL;
        break;
    default:
        break;
    }
    return priority;
}

// The calling thread's own record; it leaves the registry with the thread.
struct Self
{
    TID tid = 0;
    TIB tib{};
    TIB2 tib2{};

    void Register(TID id, const Priority& priority)
    {
        tid = id;
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        try
        {
            registry.threads[id] = ThreadFacts{gettid(), priority};
        }
        catch (const std::bad_alloc&)
        {
            // The thread keeps its TID; only its priority cannot be set.
        }
    }

    ~Self()
    {
        if (tid != 0)
        {
            Registry& registry = TheRegistry();
            std::lock_guard lock(registry.mutex);
            registry.threads.erase(tid);
        }
    }
};

thread_local Self self;

Self& CurrentSelf()
{
    if (self.tid == 0)
    {
        self.Register(gettid() == getpid() ? kMainThread : NewId(), KernelPriority());
    }
    return self;
}

struct Launch
{
    void (*entry)(void*) = nullptr;
    void* arg = nullptr;
    TID tid = 0;
    Priority priority;
    std::mutex mutex;
    std::condition_variable changed;
    bool registered = false;
};

void* RunThread(void* data)
{
    auto* launch = static_cast<Launch*>(data);
    void (*entry)(void*) = launch->entry;
    void* arg = launch->arg;
    self.Register(launch->tid, launch->priority);
    {
        // The creator's frame holds the launch record; it is gone after this.
        std::lock_guard lock(launch->mutex);
        launch->registered = true;
        launch->changed.notify_one();
    }
    entry(arg);
    return nullptr;
}

std::size_t StackSize(std::size_t requested)
{
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const std::size_t size = std::max(requested, kMinimumStack);
    return size > SIZE_MAX - pageSize ? size : (size + pageSize - 1) / pageSize * pageSize;
}

} // namespace

TID CurrentId()
{
    return CurrentSelf().tid;
}

APIRET Start(void (*entry)(void*), void* arg, std::size_t stackSize, TID& tid)
{
    ThreadFacts creator;
    const TID creatorId = CurrentId();
    Launch launch;
    launch.entry = entry;
    launch.arg = arg;
    launch.tid = NewId();
    launch.priority = Find(creatorId, creator) ? creator.priority : KernelPriority();

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    int rc = pthread_attr_setstacksize(&attr, StackSize(stackSize));
    if (rc == 0)
    {
        rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    }
    pthread_t thread;
    if (rc == 0)
    {
        rc = pthread_create(&thread, &attr, RunThread, &launch);
    }
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        return rc == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY;
    }
    std::unique_lock lock(launch.mutex);
    launch.changed.wait(lock, [&] { return launch.registered; });
    tid = launch.tid;
    return NO_ERROR;
}

bool Find(TID tid, ThreadFacts& facts)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.threads.find(tid);
    if (it == registry.threads.end())
    {
        return false;
    }
    facts = it->second;
    return true;
}

void SetPriority(TID tid, const Priority& priority)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.threads.find(tid);
    if (it != registry.threads.end())
    {
        it->second.priority = priority;
    }
}

} // namespace dosthread

namespace
{

constexpr ULONG kTibVersion = 1;

struct DosThreadStart
{
    PFNTHREAD entry;
    ULONG_PTR param;
};

void RunDosThread(void* data)
{
    const DosThreadStart start = *static_cast<DosThreadStart*>(data);
    delete static_cast<DosThreadStart*>(data);
    start.entry(start.param);
}

// "program\0arguments\0\0": the program as it was started, and the other
// arguments joined so that splitting them gives them back.
std::vector<char> CommandBlock()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (std::size_t pos = 0; pos < cmdline.size();)
    {
        const std::size_t end = std::min(cmdline.find('\0', pos), cmdline.size());
        arguments.emplace_back(cmdline, pos, end - pos);
        pos = end + 1;
    }
    const std::string program = arguments.empty() ? std::string() : arguments.front();
    if (!arguments.empty())
    {
        arguments.erase(arguments.begin());
    }
    const std::string text = dosexec::JoinArguments(arguments);
    std::vector<char> block(program.begin(), program.end());
    block.push_back('\0');
    block.insert(block.end(), text.begin(), text.end());
    block.push_back('\0');
    block.push_back('\0');
    return block;
}

// "NAME=value\0...\0\0" as the environment stood at the first call.
std::vector<char> EnvironmentBlock()
{
    std::vector<char> block;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const std::string_view text(*entry);
        block.insert(block.end(), text.begin(), text.end());
        block.push_back('\0');
    }
    if (block.empty())
    {
        block.push_back('\0');
    }
    block.push_back('\0');
    return block;
}

struct ProcessBlock
{
    std::vector<char> command = CommandBlock();
    std::vector<char> environment = EnvironmentBlock();
    PIB pib{};

    ProcessBlock()
    {
        pib.pib_ulpid = static_cast<PID>(getpid());
        pib.pib_ulppid = static_cast<PID>(getppid());
        pib.pib_hmte = 0;
        pib.pib_pchcmd = command.data();
        pib.pib_pchenv = environment.data();
    }
};

PIB* TheProcessBlock()
{
    static ProcessBlock* block = new (std::nothrow) ProcessBlock;
    return block == nullptr ? nullptr : &block->pib;
}

void FillStackBounds(TIB& tib)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
    {
        return;
    }
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0)
    {
        tib.tib_pstack = base;
        tib.tib_pstacklimit = static_cast<char*>(base) + size;
    }
    pthread_attr_destroy(&attr);
}

TIB* CurrentThreadBlock()
{
    dosthread::Self& self = dosthread::CurrentSelf();
    TIB& tib = self.tib;
    if (tib.tib_ptib2 == nullptr)
    {
        FillStackBounds(tib);
        tib.tib_ptib2 = &self.tib2;
        tib.tib_version = kTibVersion;
        tib.tib_ordinal = static_cast<ULONG>(gettid());
        self.tib2.tib2_ultid = self.tid;
    }
    dosthread::ThreadFacts facts;
    if (dosthread::Find(self.tid, facts))
    {
        self.tib2.tib2_ulpri = (facts.priority.priorityClass << 8) | facts.priority.level;
    }
    return &tib;
}

} // namespace

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG_PTR param, ULONG flag, ULONG cbStack)
{
    if (ptid == nullptr || pfn == nullptr || (flag & ~(CREATE_SUSPENDED | STACK_COMMITTED)) != 0)
    {
        return ERROR_INVALID_PARAMETER;
    }
    // There is no call that would resume a suspended thread.
    if ((flag & CREATE_SUSPENDED) != 0)
    {
        return ERROR_INVALID_PARAMETER;
    }
    auto* start = new (std::nothrow) DosThreadStart{pfn, param};
    if (start == nullptr)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    TID tid = 0;
    const APIRET rc = dosthread::Start(RunDosThread, start, cbStack, tid);
    if (rc != NO_ERROR)
    {
        delete start;
        return rc;
    }
    *ptid = tid;
    return NO_ERROR;
}

APIRET DosGetInfoBlocks(TIB** pptib, PIB** pppib)
{
    if (pptib != nullptr)
    {
        *pptib = CurrentThreadBlock();
    }
    if (pppib != nullptr)
    {
        PIB* pib = nullptr;
        try
        {
            pib = TheProcessBlock();
        }
        catch (const std::bad_alloc&)
        {
        }
        if (pib == nullptr)
        {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        *pppib = pib;
    }
    return NO_ERROR;
}
