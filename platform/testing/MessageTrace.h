// Comparing a recorded message trace with the table a test expects.
#pragma once

#include "pm/Trace.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <vector>

namespace tracetest
{

// A step of a trace; the parameters are compared only where a step gives them.
struct Step
{
    pmtrace::Kind kind;
    HWND hwnd;
    ULONG msg;
    std::optional<MPARAM> mp1 = std::nullopt;
    std::optional<MPARAM> mp2 = std::nullopt;
};

inline bool SameStep(const Step& actual, const Step& expected)
{
    return actual.kind == expected.kind && actual.hwnd == expected.hwnd &&
           actual.msg == expected.msg && (!expected.mp1 || actual.mp1 == expected.mp1) &&
           (!expected.mp2 || actual.mp2 == expected.mp2);
}

inline std::vector<Step> Steps(const std::vector<pmtrace::Entry>& entries)
{
    std::vector<Step> steps;
    for (const pmtrace::Entry& entry : entries)
    {
        steps.push_back({entry.kind, entry.hwnd, entry.msg, entry.mp1, entry.mp2});
    }
    return steps;
}

inline const char* KindName(pmtrace::Kind kind)
{
    switch (kind)
    {
    case pmtrace::Kind::Sent:
        return "sent";
    case pmtrace::Kind::Posted:
        return "posted";
    case pmtrace::Kind::Dispatched:
        return "dispatched";
    }
    return "?";
}

// The entries whose message is one of msgs, as steps.
inline std::vector<Step> Only(const std::vector<pmtrace::Entry>& entries,
                              std::initializer_list<ULONG> msgs)
{
    std::vector<Step> steps;
    for (const pmtrace::Entry& entry : entries)
    {
        if (std::find(msgs.begin(), msgs.end(), entry.msg) != msgs.end())
        {
            steps.push_back({entry.kind, entry.hwnd, entry.msg, entry.mp1, entry.mp2});
        }
    }
    return steps;
}

inline std::string Describe(const std::vector<Step>& steps)
{
    std::ostringstream out;
    for (const Step& step : steps)
    {
        out << "  " << KindName(step.kind) << " hwnd=0x" << std::hex << step.hwnd << " msg=0x"
            << step.msg << std::dec;
        if (step.mp1)
        {
            out << " mp1=" << *step.mp1;
        }
        if (step.mp2)
        {
            out << " mp2=" << *step.mp2;
        }
        out << "\n";
    }
    return out.str();
}

inline ::testing::AssertionResult Matches(const std::vector<Step>& actual,
                                          const std::vector<Step>& expected)
{
    const bool same = actual.size() == expected.size() &&
                      std::equal(actual.begin(), actual.end(), expected.begin(),
                                 [](const Step& a, const Step& b) {
                                     return a.kind == b.kind && a.hwnd == b.hwnd && a.msg == b.msg;
                                 });
    if (same)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "recorded:\n"
                                         << Describe(actual) << "expected:\n"
                                         << Describe(expected);
}

// Records for as long as it lives.
class Recording
{
public:
    explicit Recording(HWND hwnd = 0) { pmtrace::Watch(hwnd); }
    ~Recording() { pmtrace::Stop(); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    std::vector<pmtrace::Entry> Take() { return pmtrace::Take(); }
};

} // namespace tracetest
