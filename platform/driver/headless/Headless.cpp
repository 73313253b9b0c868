// The headless display driver: records instead of a screen, answers instead
// of a user.
#include "driver/headless/Headless.h"

#include "drg/Desktop.h"
#include "driver/headless/HeadlessState.h"
#include "gpi/Surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

namespace platform::driver::headless
{
namespace
{

struct State
{
    std::mutex mutex;
    std::vector<std::pair<HWND, NativeRecord>> natives; // oldest first
    HWND active = 0;
    PointerRecord pointer;
    BeepRecord beeps;
    std::optional<std::string> clipboard;
    std::vector<ModalRecord> modalStarts;
    std::deque<ModalAnswer> nextModalAnswers;
    ModalAnswer modalAnswer;
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<FileChoice> fileChoices;
    std::deque<DragAnswer> dragAnswers;
    std::vector<DragStart> dragStarts;
};

State& Shared()
{
    static auto* state = new State;
    return *state;
}

// Runs change on the record of hwndTop under the state lock; nothing when the
// window has no native window.
template <typename Change>
void Update(HWND hwndTop, Change change)
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    auto it = std::find_if(state.natives.begin(), state.natives.end(),
                           [hwndTop](const auto& entry) { return entry.first == hwndTop; });
    if (it != state.natives.end())
    {
        change(it->second);
    }
}

bool IsEmpty(const RECTL& r)
{
    return r.xLeft >= r.xRight || r.yBottom >= r.yTop;
}

RECTL Union(const RECTL& a, const RECTL& b)
{
    if (IsEmpty(a))
    {
        return b;
    }
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom),
                 std::max(a.xRight, b.xRight), std::max(a.yTop, b.yTop)};
}

int ScaleFromEnvironment()
{
    const char* value = std::getenv("TANDREL_SCALE");
    return value != nullptr && std::strcmp(value, "2") == 0 ? 2 : 1;
}

class Headless final : public Driver
{
public:
    explicit Headless(int scale) : scale_(scale) {}

    int Scale() const override { return scale_; }

    void CreateNative(HWND hwndTop, const NativeStyle& style) override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        auto it = std::find_if(state.natives.begin(), state.natives.end(),
                               [hwndTop](const auto& entry) { return entry.first == hwndTop; });
        NativeRecord record;
        record.style = style;
        if (it != state.natives.end())
        {
            it->second = record;
        }
        else
        {
            state.natives.emplace_back(hwndTop, record);
        }
    }

    void DestroyNative(HWND hwndTop) override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        std::erase_if(state.natives,
                      [hwndTop](const auto& entry) { return entry.first == hwndTop; });
        if (state.active == hwndTop)
        {
            state.active = 0;
        }
        if (state.pointer.capture == hwndTop)
        {
            state.pointer.capture = 0;
        }
    }

    void SetTitle(HWND hwndTop, const std::string& title) override
    {
        Update(hwndTop, [&](NativeRecord& record) { record.title = title; });
    }

    void SetIcon(HWND hwndTop, HPOINTER hptr) override
    {
        Update(hwndTop, [&](NativeRecord& record) { record.icon = hptr; });
    }

    void SetStyle(HWND hwndTop, const NativeStyle& style) override
    {
        Update(hwndTop, [&](NativeRecord& record) { record.style = style; });
    }

    void Place(HWND hwndTop, const RECTL& screen) override
    {
        Update(hwndTop, [&](NativeRecord& record) { record.rect = screen; });
    }

    void Show(HWND hwndTop, bool visible) override
    {
        Update(hwndTop, [&](NativeRecord& record) { record.visible = visible; });
    }

    void SetState(HWND hwndTop, ULONG swpState) override
    {
        const ULONG state = (swpState & SWP_MINIMIZE) != 0   ? SWP_MINIMIZE
                            : (swpState & SWP_MAXIMIZE) != 0 ? SWP_MAXIMIZE
                            : (swpState & SWP_RESTORE) != 0  ? SWP_RESTORE
                                                             : 0;
        if (state != 0)
        {
            Update(hwndTop, [&](NativeRecord& record) { record.state = state; });
        }
    }

    void Activate(HWND hwndTop) override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        auto it = std::find_if(state.natives.begin(), state.natives.end(),
                               [hwndTop](const auto& entry) { return entry.first == hwndTop; });
        if (it == state.natives.end())
        {
            return;
        }
        for (auto& [hwnd, record] : state.natives)
        {
            record.active = hwnd == hwndTop;
        }
        state.active = hwndTop;
    }

    void Present(HWND hwndTop, const RECTL& changed) override
    {
        if (IsEmpty(changed))
        {
            return;
        }
        Update(hwndTop,
               [&](NativeRecord& record)
               {
                   ++record.presents;
                   record.presented = Union(record.presented, changed);
               });
    }

    void SetSwitchEntry(HWND hwndTop, const std::string& title) override
    {
        Update(hwndTop, [&](NativeRecord& record) { record.switchEntry = title; });
    }

    void SetPointer(HPOINTER hptr) override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        state.pointer.shape = hptr;
    }

    void SetCapture(HWND hwndTop) override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        state.pointer.capture = hwndTop;
    }

    void SetPointerPos(const POINTL& screen) override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        state.pointer.position = screen;
    }

    void Beep(ULONG frequency, ULONG milliseconds) override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        ++state.beeps.count;
        state.beeps.frequency = frequency;
        state.beeps.milliseconds = milliseconds;
    }

    void SetClipboardText(const std::string& text) override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        state.clipboard = text;
    }

    std::optional<std::string> ClipboardText() override
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        return state.clipboard;
    }

    void ModalStarted(HWND hwnd, ULONG msgf) override
    {
        ModalAnswer answer;
        {
            State& state = Shared();
            std::lock_guard lock(state.mutex);
            state.modalStarts.push_back(ModalRecord{hwnd, msgf});
            if (!state.nextModalAnswers.empty())
            {
                answer = std::move(state.nextModalAnswers.front());
                state.nextModalAnswers.pop_front();
            }
            else
            {
                answer = state.modalAnswer;
            }
        }
        // Outside the lock: the answer may set further answers.
        if (answer)
        {
            answer(hwnd, msgf);
        }
    }

    void ChooseFile(const FileChoice& choice,
                    std::function<void(std::optional<std::string>)> done) override
    {
        std::optional<std::string> answer;
        {
            State& state = Shared();
            std::lock_guard lock(state.mutex);
            state.fileChoices.push_back(choice);
            if (!state.fileAnswers.empty())
            {
                answer = std::move(state.fileAnswers.front());
                state.fileAnswers.pop_front();
            }
        }
        if (done)
        {
            done(std::move(answer));
        }
    }

    void StartDrag(HWND hwndTop, const OutgoingDrag& drag,
                   std::function<void(DragOutcome)> done) override
    {
        std::optional<DragAnswer> answer;
        {
            State& state = Shared();
            std::lock_guard lock(state.mutex);
            state.dragStarts.push_back(DragStart{hwndTop, drag});
            if (!state.dragAnswers.empty())
            {
                answer = std::move(state.dragAnswers.front());
                state.dragAnswers.pop_front();
            }
        }
        if (!done)
        {
            return;
        }
        if (!answer)
        {
            done(DragOutcome{});
            return;
        }
        if (answer->top == 0)
        {
            done(DragOutcome{answer->op, answer->succeeded});
            return;
        }
        // Over one of the program's own windows: its thread serves the drag
        // manager while the drag runs.
        const DragOffer offer{drag.nativePaths, drag.ops, DragOp::None};
        drg::desktop::DragOver(answer->top, answer->at.x, answer->at.y, offer, nullptr);
        drg::desktop::Drop(answer->top, answer->at.x, answer->at.y, offer,
                           [done](DragOp op) {
                               done(DragOutcome{op, {}});
                           });
    }

private:
    int scale_;
};

} // namespace

std::shared_ptr<Driver> Make()
{
    const int scale = ScaleFromEnvironment();
    if (scale != 1)
    {
        gpi::SetDisplayScale(scale);
    }
    return std::make_shared<Headless>(scale);
}

std::optional<NativeRecord> Native(HWND hwndTop)
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    for (const auto& [hwnd, record] : state.natives)
    {
        if (hwnd == hwndTop)
        {
            return record;
        }
    }
    return std::nullopt;
}

std::vector<HWND> NativeWindows()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    std::vector<HWND> windows;
    for (const auto& entry : state.natives)
    {
        windows.push_back(entry.first);
    }
    return windows;
}

HWND ActiveNative()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.active;
}

PointerRecord Pointer()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.pointer;
}

BeepRecord Beeps()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.beeps;
}

std::vector<ModalRecord> ModalStarts()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.modalStarts;
}

void SetModalAnswer(ModalAnswer answer)
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.modalAnswer = std::move(answer);
}

void QueueModalAnswer(ModalAnswer answer)
{
    if (!answer)
    {
        return;
    }
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.nextModalAnswers.push_back(std::move(answer));
}

void QueueFileAnswer(std::optional<std::string> nativePath)
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.fileAnswers.push_back(std::move(nativePath));
}

std::vector<FileChoice> FileChoices()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.fileChoices;
}

void ClearAnswers()
{
    ModalAnswer standing;
    std::deque<ModalAnswer> queued;
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        standing = std::exchange(state.modalAnswer, {});
        queued.swap(state.nextModalAnswers);
        state.fileAnswers.clear();
        state.dragAnswers.clear();
    }
    // The answers' captures are released outside the lock.
}

void ClearHistory()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.beeps = {};
    state.modalStarts.clear();
    state.fileChoices.clear();
    state.dragStarts.clear();
}

std::vector<DragStart> DragsStarted()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.dragStarts;
}

void QueueDragAnswer(DragAnswer answer)
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.dragAnswers.push_back(std::move(answer));
}

} // namespace platform::driver::headless
