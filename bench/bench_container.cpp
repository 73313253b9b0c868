// Filling a details view as the search thread does: 300,000 records, each
// allocated, filled (seven columns) and inserted without invalidation through
// WinSendMsg from a thread of its own, then one invalidation of all of them.
// Reports the time and the resident memory per record.
#include "platform/controls.h"
#include "platform/win.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kRecords = 300000;
constexpr ULONG kColumns = 7;

ULONG SlotOf(ULONG column)
{
    return sizeof(MINIRECORDCORE) + CNR_SLOTSIZE * column;
}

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

template <typename T>
void Put(PRECORDCORE record, ULONG column, T value)
{
    std::memcpy(reinterpret_cast<char*>(record) + SlotOf(column), &value, sizeof(value));
}

void BM_FillDetailsView(benchmark::State& state)
{
    std::promise<std::pair<HWND, HMQ>> ready;
    std::thread owner(
        [&ready]
        {
            const HAB hab = WinInitialize(0);
            const HMQ hmq = WinCreateMsgQueue(hab, 32);
            const HWND cnr = WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "",
                                             WS_VISIBLE | CCS_EXTENDSEL | CCS_MINIRECORDCORE |
                                                 CCS_VERIFYPOINTERS,
                                             0, 0, 800, 600, 0, HWND_TOP, 1, nullptr, nullptr);
            ready.set_value({cnr, hmq});
            QMSG qmsg{};
            while (WinGetMsg(hab, &qmsg, 0, 0, 0))
            {
                WinDispatchMsg(hab, &qmsg);
            }
            WinDestroyWindow(cnr);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
    const auto [cnr, ownerQueue] = ready.get_future().get();
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 32);

    auto* first = static_cast<FIELDINFO*>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(kColumns), nullptr)));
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
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&columns));
    CNRINFO info{};
    info.cb = sizeof(info);
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));

    std::vector<PSZ> texts;
    for (auto _ : state)
    {
        texts.reserve(std::size_t(kRecords) * 3);
        const long before = ResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRecords; ++i)
        {
            auto* record = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
                cnr, CM_ALLOCRECORD, MPFROMLONG(CNR_SLOTSIZE * kColumns + 16), MPFROMLONG(1))));
            const std::string name = "file" + std::to_string(i) + ".txt";
            const std::string path = "C:\\DATA\\DIR" + std::to_string(i % 977) + "\\" + name;
            PSZ strings[3] = {strdup(name.c_str()), strdup(path.c_str()), strdup("___A")};
            texts.insert(texts.end(), strings, strings + 3);
            Put(record, 0, strings[0]);
            Put(record, 1, strings[1]);
            Put(record, 2, strings[2]);
            Put<ULONG>(record, 3, ULONG(i * 37));
            Put(record, 4, CDATE{UCHAR(1 + i % 28), UCHAR(1 + i % 12), USHORT(2000 + i % 25)});
            Put(record, 5, CTIME{UCHAR(i % 24), UCHAR(i % 60), UCHAR(i % 60), 0});
            Put<ULONG>(record, 6, ULONG(i % 100));
            RECORDINSERT insert{
                sizeof(insert), CnrPosition<RECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
            WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(record), MPFROMP(&insert));
        }
        const auto inserted = std::chrono::steady_clock::now();
        WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_TEXTCHANGED));
        const auto end = std::chrono::steady_clock::now();
        const long after = ResidentBytes();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        state.counters["us_per_record"] = seconds * 1e6 / kRecords;
        state.counters["bytes_per_record"] = double(after - before) / kRecords;
        state.counters["invalidate_ms"] =
            std::chrono::duration<double, std::milli>(end - inserted).count();

        state.PauseTiming();
        WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
        for (PSZ text : texts)
        {
            std::free(text);
        }
        texts.clear();
        state.ResumeTiming();
    }
    WinPostQueueMsg(ownerQueue, WM_QUIT, nullptr, nullptr);
    owner.join();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}
BENCHMARK(BM_FillDetailsView)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
