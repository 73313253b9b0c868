#include "pm/Trace.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace pmtrace
{
namespace
{

struct Recorder
{
    std::mutex mutex;
    bool everyWindow = false;
    std::vector<HWND> watched;
    std::vector<Entry> entries;
};

std::atomic<bool> gActive{false};

Recorder& TheRecorder()
{
    static Recorder recorder;
    return recorder;
}

} // namespace

void Watch(HWND hwnd)
{
    Recorder& recorder = TheRecorder();
    std::lock_guard lock(recorder.mutex);
    if (hwnd == 0)
    {
        recorder.everyWindow = true;
    }
    else
    {
        recorder.watched.push_back(hwnd);
    }
    gActive.store(true, std::memory_order_release);
}

void Stop()
{
    Recorder& recorder = TheRecorder();
    std::lock_guard lock(recorder.mutex);
    gActive.store(false, std::memory_order_release);
    recorder.everyWindow = false;
    recorder.watched.clear();
    recorder.entries.clear();
}

std::vector<Entry> Take()
{
    Recorder& recorder = TheRecorder();
    std::lock_guard lock(recorder.mutex);
    std::vector<Entry> entries;
    entries.swap(recorder.entries);
    return entries;
}

bool Active()
{
    return gActive.load(std::memory_order_acquire);
}

void Record(Kind kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Recorder& recorder = TheRecorder();
    std::lock_guard lock(recorder.mutex);
    const bool watched =
        recorder.everyWindow ||
        std::find(recorder.watched.begin(), recorder.watched.end(), hwnd) != recorder.watched.end();
    if (watched)
    {
        recorder.entries.push_back({kind, hwnd, msg, mp1, mp2});
    }
}

} // namespace pmtrace
