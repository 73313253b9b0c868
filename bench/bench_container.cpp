// Filling a details view as the search thread does: 300,000 records, each
// allocated, filled (seven columns) and inserted without invalidation through
// WinSendMsg from a thread of its own, then one invalidation of all of them.
// Reports the time and the resident memory per record. Then, on the thread
// that owns the container as the program does: an invalidation of every
// record whose texts changed in place, and emptying the view (every record
// removed at once, then each freed).
#include "platform/controls.h"
#include "platform/win.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kRecords = 300000;
constexpr ULONG kColumns = 7;

// Byte offset of a column's slot: the slots follow the base record one after another. Put and
// InsertColumns both use it, so the container reads each value where Fill wrote it.
ULONG SlotOf(ULONG column)
{
    return sizeof(MINIRECORDCORE) + CNR_SLOTSIZE * column;
}

// The second number in statm is the resident size in pages, hence the multiplication: 1000 pages
// of 4096 bytes give 4096000. Returns 0 when the file cannot be read.
long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
        {
            resident = 0;
        }
        std::fclose(file);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Copies the value's own bytes into the slot, so for a string only the pointer is stored and the
// text must outlive the record. The value must be no larger than a slot.
template <typename T>
void Put(PRECORDCORE record, ULONG column, T value)
{
    std::memcpy(reinterpret_cast<char*>(record) + SlotOf(column), &value, sizeof(value));
}

// Posted to the owner's queue without a window; its first parameter points to the std::function to
// call.
constexpr ULONG kRunOnOwner = WM_USER + 1;

// A details view of seven width-0 columns on a thread of its own, filled from
// the calling thread.
class DetailsView
{
public:
    DetailsView()
    {
        std::promise<std::pair<HWND, HMQ>> ready;
        owner_ = std::thread([&ready] { OwnerLoop(ready); });
        // Blocks until the owner has made its window and queue, because InsertColumns below
        // already sends to that window.
        std::tie(cnr_, ownerQueue_) = ready.get_future().get();
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 32);
        InsertColumns();
    }

    ~DetailsView()
    {
        // Must come while the owner's loop still runs, since Empty waits for work done there. Only
        // then may WM_QUIT end the loop, and the join lets the owner destroy its window before
        // this side closes down.
        Empty();
        WinPostQueueMsg(ownerQueue_, WM_QUIT, nullptr, nullptr);
        owner_.join();
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }

    HWND Window() const { return cnr_; }

    // Appends to whatever is there, so a caller that fills repeatedly calls Empty in between.
    void Fill()
    {
        texts_.reserve(std::size_t(kRecords) * 3);
        for (int i = 0; i < kRecords; ++i)
        {
            auto* record = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
                cnr_, CM_ALLOCRECORD, MPFROMLONG(CNR_SLOTSIZE * kColumns + 16), MPFROMLONG(1))));
            const std::string name = "file" + std::to_string(i) + ".txt";
            // Spreads the records over 977 directories: record 1000 gets
            // C:\DATA\DIR23\file1000.txt.
            const std::string path = "C:\\DATA\\DIR" + std::to_string(i % 977) + "\\" + name;
            // Heap copies, because the records keep the pointers after the local strings are gone.
            // Empty releases them with free.
            PSZ strings[3] = {strdup(name.c_str()), strdup(path.c_str()), strdup("___A")};
            texts_.insert(texts_.end(), strings, strings + 3);
            Put(record, 0, strings[0]);
            Put(record, 1, strings[1]);
            Put(record, 2, strings[2]);
            Put<ULONG>(record, 3, ULONG(i * 37));
            // The day stays within 1 to 28, so it is valid in every month. Record 30 gets 3 July
            // 2005.
            Put(record, 4, CDATE{UCHAR(1 + i % 28), UCHAR(1 + i % 12), USHORT(2000 + i % 25)});
            Put(record, 5, CTIME{UCHAR(i % 24), UCHAR(i % 60), UCHAR(i % 60), 0});
            Put<ULONG>(record, 6, ULONG(i % 100));
            RECORDINSERT insert{
                sizeof(insert), CnrPosition<RECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
            // The insert structure may live on this stack because WinSendMsg returns only after
            // the owner has handled the message.
            WinSendMsg(cnr_, CM_INSERTRECORD, MPFROMP(record), MPFROMP(&insert));
            records_.push_back(record);
        }
    }

    // Changes the first letter of every name in place.
    void RenameInPlace()
    {
        // Fill adds three texts per record, so the names sit at 0, 3, 6 and so on. The records
        // hold the same pointers and see the change without being written to. The letter flips
        // between f and F, so each call really changes the text again.
        for (std::size_t i = 0; i < texts_.size(); i += 3)
        {
            texts_[i][0] = texts_[i][0] == 'f' ? 'F' : 'f';
        }
    }

    // As the program empties its results: every record removed in one
    // message, then each freed by a message of its own.
    struct Emptied
    {
        double removeSeconds = 0;
        double freeSeconds = 0;
    };

    // The owner's times.
    Emptied Empty()
    {
        Emptied times;
        // Makes a second call do nothing, as when the destructor follows a benchmark that has
        // already emptied the view.
        if (records_.empty())
        {
            return times;
        }
        // A count of 0 stands for all records. Without CMA_FREE they are only taken out of the
        // view, and their memory stays for the second step.
        times.removeSeconds = RunOnOwner(
            [this]
            { WinSendMsg(cnr_, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_INVALIDATE)); });
        times.freeSeconds = RunOnOwner(
            [this]
            {
                for (PRECORDCORE record : records_)
                {
                    // The message takes an array of record pointers, so it gets the address of the
                    // pointer with a count of 1.
                    WinSendMsg(cnr_, CM_FREERECORD, MPFROMP(&record), MPFROMLONG(1));
                }
            });
        records_.clear();
        // The texts go last, when no record points to them any more, and outside both measured
        // times.
        for (PSZ text : texts_)
        {
            std::free(text);
        }
        texts_.clear();
        return times;
    }

    // Runs the work on the owner's thread and returns its time in seconds.
    double RunOnOwner(const std::function<void()>& work)
    {
        // The promise and the function live on this stack while the owner uses them, which holds
        // because the wait below ends only after the work has run. Calling this from the owner's
        // own thread would wait forever. The clock runs inside the posted function, so time spent
        // waiting in the queue is not counted.
        std::promise<double> done;
        std::function<void()> timed = [&]
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            done.set_value(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        };
        WinPostQueueMsg(ownerQueue_, kRunOnOwner, MPFROMP(&timed), nullptr);
        return done.get_future().get();
    }

private:
    static void OwnerLoop(std::promise<std::pair<HWND, HMQ>>& ready)
    {
        // The window belongs to the thread that creates it, so the queue and the container are
        // both made here, and their messages are handled here.
        const HAB hab = WinInitialize(0);
        const HMQ hmq = WinCreateMsgQueue(hab, 32);
        const HWND cnr =
            WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "",
                            WS_VISIBLE | CCS_EXTENDSEL | CCS_MINIRECORDCORE | CCS_VERIFYPOINTERS, 0,
                            0, 800, 600, 0, HWND_TOP, 1, nullptr, nullptr);
        ready.set_value({cnr, hmq});
        QMSG qmsg{};
        while (WinGetMsg(hab, &qmsg, 0, 0, 0))
        {
            // Such a message names no window, so dispatching it would reach no window procedure;
            // it is run here instead.
            if (qmsg.hwnd == 0 && qmsg.msg == kRunOnOwner)
            {
                (*static_cast<std::function<void()>*>(PVOIDFROMMP(qmsg.mp1)))();
                continue;
            }
            WinDispatchMsg(hab, &qmsg);
        }
        WinDestroyWindow(cnr);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }

    // The container allocates the seven column descriptions as a linked list. They are filled by
    // following the links, then inserted together before the view is switched to details.
    void InsertColumns()
    {
        auto* first = static_cast<FIELDINFO*>(
            PVOIDFROMMR(WinSendMsg(cnr_, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(kColumns), nullptr)));
        // Each type must agree with what Fill puts in the slot of the same index.
        const ULONG types[kColumns] = {CFA_STRING, CFA_STRING, CFA_STRING, CFA_ULONG,
                                       CFA_DATE,   CFA_TIME,   CFA_ULONG};
        static const char* const titles[kColumns] = {"Name", "Path", "Attributes", "Size",
                                                     "Date", "Time", "EA Size"};
        FIELDINFO* field = first;
        for (ULONG i = 0; i < kColumns && field != nullptr; ++i, field = field->pNextFieldInfo)
        {
            field->flData = types[i] | CFA_SEPARATOR | CFA_HORZSEPARATOR;
            field->pTitleData = const_cast<char*>(titles[i]);
            field->offStruct = SlotOf(i);
        }
        FIELDINFOINSERT columns{sizeof(columns), CnrPosition<FIELDINFO>(CMA_END), TRUE, kColumns};
        WinSendMsg(cnr_, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&columns));
        CNRINFO info{};
        info.cb = sizeof(info);
        info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
        WinSendMsg(cnr_, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
    }

    std::thread owner_;
    HWND cnr_ = 0;
    HMQ ownerQueue_ = 0;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    // Owns the strings the records point to, three for each record.
    std::vector<PSZ> texts_;
    std::vector<PRECORDCORE> records_;
};

void BM_FillDetailsView(benchmark::State& state)
{
    DetailsView view;
    for (auto _ : state)
    {
        // The difference to the later reading covers all the process gained meanwhile: records,
        // texts, the two vectors and whatever the invalidation allocated.
        const long before = ResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        view.Fill();
        const auto inserted = std::chrono::steady_clock::now();
        WinSendMsg(view.Window(), CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_TEXTCHANGED));
        const auto end = std::chrono::steady_clock::now();
        const long after = ResidentBytes();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        // A run of 3 seconds would give 10 microseconds per record.
        state.counters["us_per_record"] = seconds * 1e6 / kRecords;
        state.counters["bytes_per_record"] = double(after - before) / kRecords;
        state.counters["invalidate_ms"] =
            std::chrono::duration<double, std::milli>(end - inserted).count();

        state.PauseTiming();
        view.Empty();
        state.ResumeTiming();
    }
}
// With more iterations, later fills could reuse memory freed by Empty, and the bytes per record
// would read lower.
BENCHMARK(BM_FillDetailsView)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The finder's invalidation at the end of a start path: count 0, flags 0.
void BM_InvalidateAllTextChanged(benchmark::State& state)
{
    DetailsView view;
    view.Fill();
    for (auto _ : state)
    {
        // Not part of the reported time, which is only what RunOnOwner measured for the
        // invalidation.
        view.RenameInPlace();
        state.SetIterationTime(view.RunOnOwner(
            [&view]
            { WinSendMsg(view.Window(), CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0)); }));
    }
}
BENCHMARK(BM_InvalidateAllTextChanged)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_EmptyDetailsView(benchmark::State& state)
{
    DetailsView view;
    for (auto _ : state)
    {
        state.PauseTiming();
        view.Fill();
        state.ResumeTiming();
        const DetailsView::Emptied times = view.Empty();
        // Only the owner's two phases count; filling and freeing the texts do not. The counters
        // below are overwritten each time and so show the last iteration.
        state.SetIterationTime(times.removeSeconds + times.freeSeconds);
        state.counters["remove_ms"] = times.removeSeconds * 1e3;
        state.counters["free_ms"] = times.freeSeconds * 1e3;
    }
}
BENCHMARK(BM_EmptyDetailsView)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
