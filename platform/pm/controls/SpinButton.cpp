// The spin button (WC_SPINBUTTON). Its text lives in an entry field of its
// own, a child with the spin button's id that the spin button owns; a master
// (SPBS_MASTER) draws the up and down arrows at its right, a servant has none
// and is spun by its master's arrows while it has the focus.
//
// The value is a number between the limits, or, after SPBM_SETARRAY, the
// index of one of the array's texts. Spinning wraps: up from the upper limit
// goes to the lower one and down from the lower limit to the upper one. What
// the user types is taken when it is valid (a number within the limits, or
// one of the array's texts) at the next spin or SPBM_QUERYVALUE; a text that
// is not valid leaves the value as it was.
//
// A press on an arrow spins once and then, while button 1 stays down, again
// on every tick of the repeat timer, after a longer first delay; with
// SPBS_FASTSPIN the steps grow the longer the arrow is held. Up and Down spin
// one step, Page Up and Page Down ten.
//
// The owner hears WM_CONTROL (mp1 the id and the SPBN_ code, mp2 the spin
// button) of SPBN_UPARROW or SPBN_DOWNARROW before each spin by the user,
// SPBN_ENDSPIN when the arrow or key is released, SPBN_CHANGE whenever the
// text changes, and SPBN_SETFOCUS and SPBN_KILLFOCUS with the inner field's
// focus. An owner that sets the value while it hears of an arrow makes the
// step itself: the spin button then takes no step of its own.
#include "pm/controls/SpinButton.h"

#include "platform/controls.h"
#include "pm/WindowManager.h"
#include "pm/controls/ControlWindow.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <glib.h>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace pm::spinbutton
{
namespace
{

// ---- state -----------------------------------------------------------------

constexpr LONG kWordState = 0; // the State, owned by the window
// Room for the one pointer that Create stores at offset kWordState and StateOf reads back.
constexpr ULONG kWindowData = sizeof(void*);

// Between the spin buttons themselves: a master asks the spin button holding
// the focus for its master, and spins it.
constexpr ULONG kMsgQueryMaster = 0x020D; // answers the master, 0 for none
constexpr ULONG kMsgUserSpin = 0x020E;    // mp1 the signed steps; 0 ends the spin

constexpr ULONG kRepeatTimer = TID_SCROLL;
// Timer starts the same timer again with kRepeatMs at its first tick, so this delay counts once in
// each press.
constexpr ULONG kFirstDelayMs = 400;
constexpr ULONG kRepeatMs = 60;
// The tenth tick comes after 400 + 9 * 60 = 940 ms, and from then on a fast spin takes 2 steps a
// tick.
constexpr int kTicksPerSpeed = 10; // a fast spin doubles its steps this often
// Caps a fast spin at 1 << 6 = 64 steps a tick, which it reaches at tick 60.
constexpr int kMaxSpeedShift = 6;
constexpr LONG kPageSteps = 10;

constexpr int kDisabledFading = 55; // percent of the face colour in a disabled frame

constexpr LONG kDefaultLower = 0;
constexpr LONG kDefaultUpper = 100;

enum class Arrow
{
    None,
    Up,
    Down,
};

// One for each spin button, made in Create and deleted in Destroy. A message sent to the owner can
// end in the window's destruction, so code that needs the State after such a call must fetch it
// again with StateOf.
struct State
{
    // Still 0 while Create is making the field; messages that arrive in that time must cope with
    // it.
    HWND field = 0;
    // Kept as a bare handle that can outlive its window, so QueryMaster tests it before answering.
    HWND master = 0;
    // The limits stay as they were while an array is in use; BoundsOf ignores them then.
    LONG lower = kDefaultLower;
    LONG upper = kDefaultUpper;
    // A number, or an index while isArray is set. After SPBM_OVERRIDESETLIMITS it may lie outside
    // the limits until a spin clamps it.
    LONG value = 0;
    bool isArray = false;
    std::vector<std::string> items;
    // Control compares the field's text with this to tell the user's typing from a text that Show
    // has put there and already reported.
    std::string shown;      // the field's text as last seen or set
    // UserSpin compares it before and after telling the owner, to learn whether the owner has made
    // the step itself.
    unsigned valueSets = 0; // SPBM_SETCURRENTVALUE calls so far

    Arrow pressed = Arrow::None; // button 1 went down on it; the capture is held
    bool over = false;           // the pointer is over the pressed arrow
    HWND target = 0;             // the spin button the press spins
    int ticks = 0;               // of the repeat timer since the press
};

// Shared by all spin buttons, as their fields are of one window class; Create stores it and
// FieldProc passes on to it.
std::atomic<PFNWP> gFieldProc{nullptr}; // the entry field's own procedure

// Null before Create has stored the State and after Destroy has taken it away, so callers must
// test the result.
State* StateOf(HWND hwnd)
{
    return static_cast<State*>(WinQueryWindowPtr(hwnd, kWordState));
}

using controls::Notify;
using controls::Redraw;
using controls::Style;

bool IsDisabled(HWND hwnd)
{
    return (Style(hwnd) & WS_DISABLED) != 0;
}

bool HasArrows(HWND hwnd)
{
    return (Style(hwnd) & SPBS_MASTER) != 0;
}

std::string TextOf(HWND hwnd)
{
    // One character more than the text, for the closing zero; the resize to the copied length then
    // drops it again.
    std::string text(std::size_t(WinQueryWindowTextLength(hwnd)) + 1, '\0');
    text.resize(std::size_t(WinQueryWindowText(hwnd, LONG(text.size()), text.data())));
    return text;
}

// ---- values and texts --------------------------------------------------------

int Digits(LONG value)
{
    int digits = 1;
    // Counts in 64 bits because the lowest LONG has no positive counterpart in a LONG. The sign is
    // not counted: -250 gives 3.
    for (std::int64_t rest = value < 0 ? -std::int64_t(value) : value; rest >= 10; rest /= 10)
    {
        ++digits;
    }
    return digits;
}

std::string Format(HWND hwnd, const State& state, LONG value)
{
    if (state.isArray)
    {
        // An index outside the array, such as 0 in an empty one, shows as an empty text.
        return value >= 0 && std::size_t(value) < state.items.size() ? state.items[value]
                                                                     : std::string();
    }
    // The digits are made without the sign, so that the zeros can go between the two.
    std::string digits = std::to_string(value < 0 ? -std::int64_t(value) : std::int64_t(value));
    if ((Style(hwnd) & SPBS_PADWITHZEROS) != 0)
    {
        // The longer limit sets the width. With limits -5 and 100 it is 3, so 7 becomes 007 and -5
        // becomes -005.
        const int width = std::max(Digits(state.lower), Digits(state.upper));
        if (int(digits.size()) < width)
        {
            digits.insert(0, std::size_t(width) - digits.size(), '0');
        }
    }
    return value < 0 ? "-" + digits : digits;
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
    {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Folded(const std::string& text)
{
    // GLib returns a new string that has to be given back with g_free; if there is none, the text
    // is used unfolded.
    gchar* folded = g_utf8_casefold(text.c_str(), gssize(text.size()));
    std::string result = folded != nullptr ? folded : text;
    g_free(folded);
    return result;
}

// The value a text stands for, when it is a valid one.
std::optional<LONG> Parse(const State& state, const std::string& text)
{
    if (state.isArray)
    {
        // An exact match is looked for before one that ignores case, so with the items "a" and "A"
        // typing "A" finds index 1 and not 0.
        for (std::size_t i = 0; i < state.items.size(); ++i)
        {
            if (state.items[i] == text)
            {
                return LONG(i);
            }
        }
        // Case folding expects valid UTF-8, so any other text has only the exact comparison above.
        if (!g_utf8_validate(text.c_str(), gssize(text.size()), nullptr))
        {
            return std::nullopt;
        }
        const std::string folded = Folded(text);
        for (std::size_t i = 0; i < state.items.size(); ++i)
        {
            if (Folded(state.items[i]) == folded)
            {
                return LONG(i);
            }
        }
        return std::nullopt;
    }
    const std::string number = Trimmed(text);
    const char* begin = number.data();
    const char* end = begin + number.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is skipped here.
    if (begin != end && *begin == '+')
    {
        ++begin;
    }
    // Read in 64 bits, so that a number too big for a LONG is still read and then refused by the
    // limits instead of being cut down to one that might pass.
    std::int64_t value = 0;
    const auto [at, error] = std::from_chars(begin, end, value);
    // Refuses an empty text, a lone "+", a number too big even for 64 bits, and anything left over
    // after the digits, as in "12a".
    if (begin == end || error != std::errc() || at != end)
    {
        return std::nullopt;
    }
    if (value < state.lower || value > state.upper)
    {
        return std::nullopt;
    }
    return LONG(value);
}

// Puts the text into the field; the owner hears of a change.
void Show(HWND hwnd, const std::string& text)
{
    State* state = StateOf(hwnd);
    if (state == nullptr || state->field == 0)
    {
        return;
    }
    // Compared before the text is set, so that showing the same text again tells the owner
    // nothing.
    const bool changed = TextOf(state->field) != text;
    // Must come before WinSetWindowText: when the field reports the change, Control finds its text
    // equal to shown and stays quiet, and the owner gets the one SPBN_CHANGE sent below.
    state->shown = text;
    if (changed)
    {
        WinSetWindowText(state->field, text.c_str());
        Notify(hwnd, SPBN_CHANGE);
    }
}

void ShowValue(HWND hwnd)
{
    if (State* state = StateOf(hwnd))
    {
        Show(hwnd, Format(hwnd, *state, state->value));
    }
}

// The value of the field's text, when it is valid.
std::optional<LONG> TypedValue(const State& state)
{
    return state.field != 0 ? Parse(state, TextOf(state.field)) : std::nullopt;
}

// False for an empty array. Step must ask this first, because the count of values would be 0 there
// and it divides by that count.
bool HasValues(const State& state)
{
    return !state.isArray || !state.items.empty();
}

// Both ends belong to the range.
struct Bounds
{
    LONG lower;
    LONG upper;
};

// The lowest and highest value: the limits, or the array's first and last
// index.
Bounds BoundsOf(const State& state)
{
    if (state.isArray)
    {
        // An empty array gives 0 and -1, a range without values.
        return {0, LONG(state.items.size()) - 1};
    }
    return {state.lower, state.upper};
}

// Moves the value by steps, wrapping around at the limits, and shows it.
void Step(HWND hwnd, LONG steps)
{
    State* state = StateOf(hwnd);
    if (state == nullptr || !HasValues(*state))
    {
        return;
    }
    const Bounds bounds = BoundsOf(*state);
    // In 64 bits, since the number of values in the full range of a LONG does not fit a LONG.
    const std::int64_t count = std::int64_t(bounds.upper) - bounds.lower + 1;
    // Brings in a value that was left outside when the limits were overridden, so that the spin
    // starts from the nearest limit.
    const std::int64_t from = std::clamp<std::int64_t>(state->value, bounds.lower, bounds.upper);
    // Works on the distance from the lower bound. With limits 0 and 100, ten steps up from 95 give
    // 105 % 101 = 4. One step down from 0 gives -1, since the remainder keeps its sign, and adding
    // the count turns that into 100.
    const std::int64_t moved = ((from - bounds.lower + steps) % count + count) % count;
    state->value = LONG(bounds.lower + moved);
    ShowValue(hwnd);
}

// A spin by the user: what was typed counts first, the owner hears which way.
void UserSpin(HWND hwnd, LONG steps)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    // The end of a spin: the owner hears it, and neither the value nor the text is touched.
    if (steps == 0)
    {
        Notify(hwnd, SPBN_ENDSPIN);
        return;
    }
    // When the typed text is not valid, the spin goes on from the last value instead.
    if (std::optional<LONG> typed = TypedValue(*state))
    {
        state->value = *typed;
    }
    // A count is compared and not the value, so an owner that sets the value it already had has
    // still made the step.
    const unsigned setsBefore = state->valueSets;
    Notify(hwnd, steps > 0 ? SPBN_UPARROW : SPBN_DOWNARROW);
    // Fetched again because the owner may have destroyed the spin button while it heard of the
    // arrow.
    const State* after = StateOf(hwnd);
    if (after != nullptr && after->valueSets == setsBefore)
    {
        Step(hwnd, steps);
    }
}

// ---- the inner field -------------------------------------------------------

std::optional<LONG> SpinKeySteps(USHORT fs, MPARAM mp2)
{
    // A release is not turned away here: it gives the same steps as the press, and Char needs that
    // to recognise the end of a spin.
    if ((fs & KC_VIRTUALKEY) == 0 || (fs & (KC_CTRL | KC_ALT)) != 0)
    {
        return std::nullopt;
    }
    switch (SHORT2FROMMP(mp2))
    {
    case VK_UP:
        return 1;
    case VK_DOWN:
        return -1;
    case VK_PAGEUP:
        return kPageSteps;
    case VK_PAGEDOWN:
        return -kPageSteps;
    default:
        return std::nullopt;
    }
}

// Characters the field does not take: any in a read-only spin button, and
// what cannot be part of a number in a numeric one.
bool RefusesCharacter(HWND spin, USHORT fs, MPARAM mp2)
{
    // Releases and combinations with Ctrl or Alt are not typing, so the field gets them even when
    // the spin button is read-only.
    if ((fs & KC_CHAR) == 0 || (fs & (KC_CTRL | KC_ALT | KC_KEYUP)) != 0)
    {
        return false;
    }
    const USHORT character = SHORT1FROMMP(mp2);
    if (character < 0x20)
    {
        return false; // backspace, enter, tab: the field's or the dialog's
    }
    const ULONG style = Style(spin);
    if ((style & SPBS_READONLY) != 0)
    {
        return true;
    }
    if ((style & SPBS_NUMERICONLY) == 0)
    {
        return false;
    }
    const State* state = StateOf(spin);
    // A minus sign is taken wherever it is typed, provided the lower limit is negative; whether
    // the whole text is a number is for Parse to decide later.
    const bool minus = character == '-' && state != nullptr && state->lower < 0;
    return !(character >= '0' && character <= '9') && !minus;
}

// Runs while the field has the focus. It relies on FieldProc having found gFieldProc set.
MRESULT FieldChar(HWND field, MPARAM mp1, MPARAM mp2)
{
    const HWND spin = WinQueryWindow(field, QW_PARENT);
    const USHORT fs = SHORT1FROMMP(mp1);
    // Presses and releases both go to the spin button, where Char spins on the one and ends the
    // spin on the other.
    if (SpinKeySteps(fs, mp2))
    {
        return WinSendMsg(spin, WM_CHAR, mp1, mp2);
    }
    if (RefusesCharacter(spin, fs, mp2))
    {
        // TRUE marks the key as handled, so the character goes no further and the field never sees
        // it.
        return MRFROMLONG(TRUE);
    }
    return gFieldProc.load()(field, WM_CHAR, mp1, mp2);
}

MRESULT FieldProc(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const PFNWP base = gFieldProc.load();
    // The field is subclassed before Create stores the base procedure, so for the first spin
    // button a message in between would find none.
    if (base == nullptr)
    {
        return WinDefWindowProc(field, msg, mp1, mp2);
    }
    switch (msg)
    {
    case WM_CHAR:
        return FieldChar(field, mp1, mp2);
    case WM_SETFOCUS:
    {
        // The field takes or gives up the focus first, so that it has finished by the time the
        // owner is told.
        const MRESULT result = base(field, msg, mp1, mp2);
        const HWND spin = WinQueryWindow(field, QW_PARENT);
        // Once Destroy has cleared the State, a field that loses the focus no longer redraws the
        // spin button or tells its owner.
        if (StateOf(spin) != nullptr)
        {
            Redraw(spin); // the frame shows the focus
            Notify(spin, SHORT1FROMMP(mp2) != FALSE ? SPBN_SETFOCUS : SPBN_KILLFOCUS);
        }
        return result;
    }
    default:
        return base(field, msg, mp1, mp2);
    }
}

// The servant of this master that has the focus, or 0.
HWND FocusedServant(HWND hwnd)
{
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    // A window whose procedure is FieldProc is the inner field of some spin button, so its parent
    // can be asked for its master.
    if (focus == 0 || WinQueryWindowPtr(focus, QWP_PFNWP) != reinterpret_cast<PVOID>(FieldProc))
    {
        return 0;
    }
    const HWND spin = WinQueryWindow(focus, QW_PARENT);
    // The master's own field has the focus, so there is no servant to spin; ButtonDown then makes
    // the master its own target.
    if (spin == hwnd)
    {
        return 0;
    }
    return HWNDFROMMP(WinSendMsg(spin, kMsgQueryMaster, nullptr, nullptr)) == hwnd ? spin : 0;
}

// ---- layout ----------------------------------------------------------------

LONG BorderWidth(HWND hwnd)
{
    return (Style(hwnd) & SPBS_NOBORDER) != 0 ? 0 : 1;
}

LONG ArrowWidth(HWND hwnd, const RECTL& rect)
{
    if (!HasArrows(hwnd))
    {
        return 0;
    }
    const LONG height = rect.yTop - rect.yBottom;
    // Three quarters of the height, kept between 9 and 18: a height of 22 gives 16, 10 gives 9 and
    // 30 gives 18.
    return std::clamp<LONG>(height * 3 / 4, 9, 18);
}

// The frame around the field; without a border it is the field's place.
RECTL FieldFrame(HWND hwnd)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    // In a bordered master 100 wide and 20 high the arrows take 15 and start at x 85, and the
    // frame ends at 86, so column 85 belongs to both.
    const LONG arrows = ArrowWidth(hwnd, rect);
    if (arrows > 0)
    {
        // The frame's right edge lies under the arrows' left edge.
        rect.xRight = std::max(rect.xLeft, rect.xRight - arrows + BorderWidth(hwnd));
    }
    return rect;
}

RECTL FieldRect(HWND hwnd)
{
    RECTL rect = FieldFrame(hwnd);
    const LONG border = BorderWidth(hwnd);
    rect.xLeft += border;
    rect.yBottom += border;
    // Never left of the left edge, so a very narrow window gives an empty field and not a negative
    // width. The next line does the same for the height.
    rect.xRight = std::max(rect.xLeft, rect.xRight - border);
    rect.yTop = std::max(rect.yBottom, rect.yTop - border);
    return rect;
}

RECTL ArrowRect(HWND hwnd, Arrow arrow)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    rect.xLeft = rect.xRight - ArrowWidth(hwnd, rect);
    // The two faces share their middle edge.
    const LONG middle = rect.yBottom + (rect.yTop - rect.yBottom + 1) / 2;
    // The y axis points up. At a height of 20 the middle is 10: the upper face has rows 9 to 19
    // and the lower one rows 0 to 9, with row 9 in both.
    if (arrow == Arrow::Up)
    {
        rect.yBottom = middle - 1;
    }
    else
    {
        rect.yTop = middle;
    }
    return rect;
}

Arrow ArrowAt(HWND hwnd, MPARAM mp1)
{
    if (!HasArrows(hwnd))
    {
        return Arrow::None;
    }
    // The coordinates are signed: while the mouse is captured the pointer can be left of the
    // window or below it, and both must come out negative here.
    const auto x = LONG(static_cast<SHORT>(SHORT1FROMMP(mp1)));
    const auto y = LONG(static_cast<SHORT>(SHORT2FROMMP(mp1)));
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    if (x < rect.xRight - ArrowWidth(hwnd, rect) || x >= rect.xRight || y < rect.yBottom ||
        y >= rect.yTop)
    {
        return Arrow::None;
    }
    const RECTL up = ArrowRect(hwnd, Arrow::Up);
    // The row that both faces share counts as the lower arrow's, so each point has one answer.
    return y >= up.yBottom + 1 ? Arrow::Up : Arrow::Down;
}

void PlaceField(HWND hwnd)
{
    const State* state = StateOf(hwnd);
    if (state == nullptr || state->field == 0)
    {
        return;
    }
    const RECTL rect = FieldRect(hwnd);
    // Without SWP_ZORDER the 0 given as the window to be placed behind has no effect.
    WinSetWindowPos(state->field, 0, rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft,
                    rect.yTop - rect.yBottom, SWP_MOVE | SWP_SIZE);
}

// ---- creation --------------------------------------------------------------

ULONG FieldStyle(ULONG style)
{
    ULONG field = WS_VISIBLE | ES_AUTOSCROLL;
    // SPBS_JUSTCENTER is the mask as well as one of the cases: the justifications share their
    // bits, so the masked value has to be compared as a whole.
    switch (style & SPBS_JUSTCENTER)
    {
    case SPBS_JUSTRIGHT:
        field |= ES_RIGHT;
        break;
    case SPBS_JUSTCENTER:
        field |= ES_CENTER;
        break;
    default:
        field |= ES_LEFT;
        break;
    }
    if ((style & SPBS_READONLY) != 0)
    {
        field |= ES_READONLY;
    }
    // The field is a window of its own and must start out disabled too; later changes reach it
    // through Enable.
    if ((style & WS_DISABLED) != 0)
    {
        field |= WS_DISABLED;
    }
    return field;
}

MRESULT Create(HWND hwnd)
{
    auto* state = new (std::nothrow) State;
    if (state == nullptr)
    {
        // TRUE in answer to WM_CREATE stops the creation of the window.
        return MRFROMLONG(TRUE);
    }
    // Stored before the field is made, so that messages sent during its creation find a State,
    // though its field is still 0.
    WinSetWindowPtr(hwnd, kWordState, state);
    const RECTL rect = FieldRect(hwnd);
    // The spin button is parent and owner of the field: FieldProc finds it as the parent, and the
    // field's WM_CONTROL reaches Control because it is the owner.
    state->field =
        WinCreateWindow(hwnd, WC_ENTRYFIELD, "", FieldStyle(Style(hwnd)), rect.xLeft, rect.yBottom,
                        rect.xRight - rect.xLeft, rect.yTop - rect.yBottom, hwnd, HWND_TOP,
                        WinQueryWindowUShort(hwnd, QWS_ID), nullptr, nullptr);
    if (state->field == 0)
    {
        // Cleared before the delete, so that no later message finds the pointer and Destroy cannot
        // delete the State twice.
        WinSetWindowPtr(hwnd, kWordState, nullptr);
        delete state;
        return MRFROMLONG(TRUE);
    }
    const PFNWP base = WinSubclassWindow(state->field, FieldProc);
    // Storing FieldProc as its own base would make it call itself without end.
    if (base != nullptr && base != FieldProc)
    {
        gFieldProc.store(base);
    }
    // Set before the text goes in, so that Control sees no change and the owner gets no
    // SPBN_CHANGE for the first text.
    state->shown = Format(hwnd, *state, state->value);
    WinSetWindowText(state->field, state->shown.c_str());
    return MRFROMLONG(FALSE);
}

void Destroy(HWND hwnd)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
    // The capture is given back when a press is still under way and this window holds it; one that
    // another window has taken is left alone.
    if (state->pressed != Arrow::None && WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    // Messages that arrive during the rest of the destruction then find no State and do nothing
    // with it.
    WinSetWindowPtr(hwnd, kWordState, nullptr);
    delete state;
}

// ---- the mouse -------------------------------------------------------------

LONG Direction(Arrow arrow)
{
    // Meant for Up and Down; callers rule out None first, since it would count as down.
    return arrow == Arrow::Up ? 1 : -1;
}

// The press of an arrow ends: the capture goes and the spun button hears it.
void EndTracking(HWND hwnd)
{
    State* state = StateOf(hwnd);
    // Makes a second call harmless, as when giving up the capture or disabling the window leads
    // here again.
    if (state == nullptr || state->pressed == Arrow::None)
    {
        return;
    }
    // Kept aside because the press is wiped from the State before anyone is told. The owner's
    // answer to the message may start a new press or destroy the window, so the State is not used
    // after it.
    const HWND target = state->target;
    state->pressed = Arrow::None;
    state->over = false;
    state->target = 0;
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    Redraw(hwnd);
    // The target may be a servant that was destroyed while the arrow was held.
    if (WinIsWindow(0, target))
    {
        WinSendMsg(target, kMsgUserSpin, MPFROMLONG(0), nullptr);
    }
}

MRESULT ButtonDown(HWND hwnd, MPARAM mp1)
{
    State* state = StateOf(hwnd);
    const Arrow arrow = ArrowAt(hwnd, mp1);
    // A press that comes while another is being tracked is ignored, so one release ends one press.
    if (state == nullptr || IsDisabled(hwnd) || arrow == Arrow::None ||
        state->pressed != Arrow::None)
    {
        return MRFROMLONG(TRUE);
    }
    // A servant that has the focus keeps it and is spun; otherwise the focus goes to this button's
    // own field and the button spins itself.
    HWND target = FocusedServant(hwnd);
    if (target == 0)
    {
        target = hwnd;
        WinSetFocus(HWND_DESKTOP, state->field);
    }
    // Moving the focus tells owners, and one of them may have destroyed this window.
    state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(TRUE);
    }
    // The press is recorded in full before the first spin is sent, so that an owner who disables
    // the button while hearing of it ends the press properly through EndTracking.
    state->pressed = arrow;
    state->over = true;
    state->target = target;
    state->ticks = 0;
    // With the capture the release arrives here even when the pointer has left the window.
    WinSetCapture(HWND_DESKTOP, hwnd);
    WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer, kFirstDelayMs);
    Redraw(hwnd);
    WinSendMsg(target, kMsgUserSpin, MPFROMLONG(Direction(arrow)), nullptr);
    return MRFROMLONG(TRUE);
}

MRESULT MouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    State* state = StateOf(hwnd);
    if (state != nullptr && state->pressed != Arrow::None)
    {
        // Another window has taken the capture, so the release may never arrive here; the press
        // ends now.
        if (WinQueryCapture(HWND_DESKTOP) != hwnd)
        {
            EndTracking(hwnd);
        }
        else
        {
            // Leaving the arrow only pauses the spin: the capture and the timer stay, and it goes
            // on when the pointer returns.
            const bool over = ArrowAt(hwnd, mp1) == state->pressed;
            if (over != state->over)
            {
                state->over = over;
                Redraw(hwnd);
            }
        }
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT ButtonUp(HWND hwnd)
{
    EndTracking(hwnd);
    return MRFROMLONG(TRUE);
}

LONG TickSteps(HWND hwnd, int ticks)
{
    if ((Style(hwnd) & SPBS_FASTSPIN) == 0)
    {
        return 1;
    }
    // Ticks 1 to 9 take one step, 10 to 19 two, 20 to 29 four, and from 60 on it stays at 64.
    return LONG(1) << std::min(ticks / kTicksPerSpeed, kMaxSpeedShift);
}

MRESULT Timer(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    State* state = StateOf(hwnd);
    if (LONGFROMMP(mp1) != kRepeatTimer || state == nullptr)
    {
        return WinDefWindowProc(hwnd, WM_TIMER, mp1, mp2);
    }
    // A tick that was already waiting when the press ended must not spin again.
    if (state->pressed == Arrow::None)
    {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
        return nullptr;
    }
    if (WinQueryCapture(HWND_DESKTOP) != hwnd || !WinIsWindow(0, state->target))
    {
        EndTracking(hwnd);
        return nullptr;
    }
    // The first long delay is over; starting the timer again under the same id gives it the
    // shorter interval.
    if (++state->ticks == 1)
    {
        WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer, kRepeatMs);
    }
    // Ticks are counted even while the pointer is off the arrow, so a fast spin comes back at the
    // speed it would have reached.
    if (state->over)
    {
        // The steps follow the style of the window whose arrow is held, even when a servant is the
        // one that spins.
        WinSendMsg(state->target, kMsgUserSpin,
                   MPFROMLONG(Direction(state->pressed) * TickSteps(hwnd, state->ticks)), nullptr);
    }
    return nullptr;
}

MRESULT Wheel(HWND hwnd, MPARAM mp2)
{
    const auto notches = static_cast<SHORT>(SHORT1FROMMP(mp2));
    const bool horizontal = (CHAR3FROMMP(mp2) & WHEEL_HORIZONTAL) != 0;
    if (IsDisabled(hwnd) || notches == 0 || horizontal)
    {
        return WinDefWindowProc(hwnd, WM_MOUSEWHEEL, nullptr, mp2);
    }
    // One step a notch, where the sign gives the direction. A wheel has no release, so the end of
    // the spin follows at once.
    UserSpin(hwnd, notches);
    UserSpin(hwnd, 0);
    return MRFROMLONG(TRUE);
}

// ---- the keyboard ----------------------------------------------------------

MRESULT Char(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    const std::optional<LONG> steps = SpinKeySteps(fs, mp2);
    if (!steps || IsDisabled(hwnd))
    {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    // Each repeat of a held key arrives as another press and spins again; the release is passed on
    // as 0 and ends the spin.
    UserSpin(hwnd, (fs & KC_KEYUP) != 0 ? 0 : *steps);
    return MRFROMLONG(TRUE);
}

MRESULT SetFocus(HWND hwnd, MPARAM mp2)
{
    const State* state = StateOf(hwnd);
    if (SHORT1FROMMP(mp2) != FALSE && state != nullptr && state->field != 0)
    {
        // The spin button does not keep the focus itself; FieldProc tells the owner when the field
        // receives it.
        WinSetFocus(HWND_DESKTOP, state->field);
    }
    return nullptr;
}

// ---- the spin button messages ----------------------------------------------

MRESULT SetLimits(HWND hwnd, MPARAM mp1, MPARAM mp2, bool keepValue)
{
    State* state = StateOf(hwnd);
    const auto upper = static_cast<LONG>(LONGFROMMP(mp1));
    const auto lower = static_cast<LONG>(LONGFROMMP(mp2));
    // Equal limits are accepted and leave a single value.
    if (state == nullptr || upper < lower)
    {
        return MRFROMLONG(FALSE);
    }
    if (state->isArray)
    {
        state->isArray = false;
        state->items.clear();
        // The old value was an index and the field shows one of the array's texts, so the number
        // must be clamped and shown even when the caller asked to keep it.
        keepValue = false;
    }
    state->lower = lower;
    state->upper = upper;
    // Keeping the value leaves the text alone too. With 50 shown and new limits 0 and 10, the next
    // spin up finds 50 invalid, starts from 10 and wraps to 0.
    if (!keepValue)
    {
        state->value = std::clamp(state->value, lower, upper);
        ShowValue(hwnd);
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryLimits(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    const Bounds bounds = BoundsOf(*state);
    // Either pointer may be null when the caller wants just one of the limits. With an array the
    // answers are its last index and 0.
    if (auto* out = static_cast<LONG*>(PVOIDFROMMP(mp1)))
    {
        *out = bounds.upper;
    }
    if (auto* out = static_cast<LONG*>(PVOIDFROMMP(mp2)))
    {
        *out = bounds.lower;
    }
    return MRFROMLONG(TRUE);
}

MRESULT SetCurrentValue(HWND hwnd, MPARAM mp1)
{
    State* state = StateOf(hwnd);
    const auto value = static_cast<LONG>(LONGFROMMP(mp1));
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    // Counted before the checks, so even a value that is refused keeps UserSpin from adding its
    // own step.
    ++state->valueSets;
    if (!HasValues(*state))
    {
        return MRFROMLONG(FALSE);
    }
    const Bounds bounds = BoundsOf(*state);
    // A value outside the bounds is refused and not clamped; value and text stay as they were.
    if (value < bounds.lower || value > bounds.upper)
    {
        return MRFROMLONG(FALSE);
    }
    state->value = value;
    ShowValue(hwnd);
    return MRFROMLONG(TRUE);
}

MRESULT QueryValue(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    // The low half of mp2 is the size of the text buffer, where 0 asks for the number instead; the
    // high half says whether to update.
    const USHORT size = SHORT1FROMMP(mp2);
    const USHORT mode = SHORT2FROMMP(mp2);
    const std::optional<LONG> typed = TypedValue(*state);
    LONG answer = state->value;
    if (typed)
    {
        answer = *typed;
        if (mode != SPBQ_DONOTUPDATE)
        {
            state->value = *typed;
            ShowValue(hwnd);
        }
    }
    else if (mode == SPBQ_ALWAYSUPDATE)
    {
        // The text was not valid, so the last value is put back in its place.
        ShowValue(hwnd);
    }
    // ShowValue may have told the owner of a change, and the owner may have destroyed the window.
    state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    if (size == 0)
    {
        if (auto* out = static_cast<LONG*>(PVOIDFROMMP(mp1)))
        {
            *out = answer;
        }
    }
    else if (auto* out = static_cast<char*>(PVOIDFROMMP(mp1)))
    {
        // Read after the update, so it is the text now in the field; one that is not valid and was
        // not replaced is returned as typed, along with FALSE.
        const std::string text = TextOf(state->field);
        std::size_t length = std::min<std::size_t>(text.size(), size - 1u);
        // Bytes of the form 10xxxxxx continue a UTF-8 character. For a two-byte character and a
        // buffer of 2, length starts at 1, the byte there is a continuation, and the result is an
        // empty text.
        while (length > 0 && length < text.size() && (text[length] & 0xC0) == 0x80)
        {
            --length; // never cut a character
        }
        std::memcpy(out, text.data(), length);
        out[length] = '\0';
    }
    return MRFROMLONG(typed ? TRUE : FALSE);
}

MRESULT SetArray(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    const auto* texts = static_cast<const PCSZ*>(PVOIDFROMMP(mp1));
    // A null array counts as an empty one, whatever count came with it.
    const ULONG count = texts != nullptr ? LONGFROMMP(mp2) : 0;
    std::vector<std::string> items;
    items.reserve(count);
    for (ULONG i = 0; i < count; ++i)
    {
        // The texts are copied, so the caller need not keep its own.
        items.emplace_back(texts[i] != nullptr ? texts[i] : "");
    }
    state->items = std::move(items);
    state->isArray = true;
    // Starts at the first item; an empty array shows an empty text.
    state->value = 0;
    ShowValue(hwnd);
    return MRFROMLONG(TRUE);
}

MRESULT SetTextLimit(HWND hwnd, MPARAM mp1)
{
    const State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    return WinSendMsg(state->field, EM_SETTEXTLIMIT, mp1, nullptr);
}

MRESULT SetMaster(HWND hwnd, MPARAM mp1)
{
    State* state = StateOf(hwnd);
    const HWND master = HWNDFROMMP(mp1);
    // A spin button cannot be its own master; 0 is accepted and takes the master away.
    if (state == nullptr || master == hwnd || (master != 0 && !WinIsWindow(0, master)))
    {
        return MRFROMLONG(FALSE);
    }
    state->master = master;
    return MRFROMLONG(TRUE);
}

MRESULT QueryMaster(HWND hwnd)
{
    const State* state = StateOf(hwnd);
    // The master may have been destroyed since it was set; the answer is then 0, as for a spin
    // button without one.
    return state != nullptr && WinIsWindow(0, state->master) ? MRFROMLONG(LONG(state->master))
                                                             : nullptr;
}

// A spin by the program: the owner hears no arrow and no end of the spin, just SPBN_CHANGE if the
// text becomes another.
MRESULT SpinBy(HWND hwnd, MPARAM mp1, LONG direction)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    if (std::optional<LONG> typed = TypedValue(*state))
    {
        state->value = *typed;
    }
    const auto steps = static_cast<LONG>(LONGFROMMP(mp1));
    Step(hwnd, direction * steps);
    return MRFROMLONG(TRUE);
}

// The field tells the spin button as its owner; a change of its text
// reaches the spin button's owner once.
MRESULT Control(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    State* state = StateOf(hwnd);
    if (state == nullptr || HWNDFROMMP(mp2) != state->field)
    {
        return WinDefWindowProc(hwnd, WM_CONTROL, mp1, mp2);
    }
    if (SHORT2FROMMP(mp1) == EN_CHANGE)
    {
        std::string text = TextOf(state->field);
        // Equal texts mean the change came from Show or Create, not from typing, and needs no
        // report from here.
        if (text != state->shown)
        {
            state->shown = std::move(text);
            Notify(hwnd, SPBN_CHANGE);
        }
    }
    // The field's other notices end here; those about the focus come from FieldProc.
    return nullptr;
}

// The text of a spin button is its field's.
MRESULT SetWindowParams(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const MRESULT result = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    const auto* params = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (params != nullptr && (params->fsStatus & WPM_TEXT) != 0 && LONGFROMMR(result) != FALSE)
    {
        // The given text need not end with a zero, so its length is limited by cchText. The value
        // does not change here; the next spin or query reads it from the text.
        Show(hwnd, params->pszText != nullptr
                       ? std::string(params->pszText, strnlen(params->pszText, params->cchText))
                       : std::string());
    }
    return result;
}

MRESULT QueryWindowParams(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    auto* params = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
    const State* state = StateOf(hwnd);
    if (params == nullptr || state == nullptr || state->field == 0 ||
        (params->fsStatus & (WPM_TEXT | WPM_CCHTEXT)) == 0)
    {
        return WinDefWindowProc(hwnd, WM_QUERYWINDOWPARAMS, mp1, mp2);
    }
    // The default procedure gets a copy without the text flags and fills in the rest, while the
    // text is answered from the field below.
    WNDPARAMS rest = *params;
    rest.fsStatus &= ~(WPM_TEXT | WPM_CCHTEXT);
    if (rest.fsStatus != 0 &&
        LONGFROMMR(WinDefWindowProc(hwnd, WM_QUERYWINDOWPARAMS, &rest, mp2)) == FALSE)
    {
        return MRFROMLONG(FALSE);
    }
    // The caller's own flags, buffer and size go back in before the copy is returned, since the
    // text is still to be written into that buffer.
    rest.fsStatus = params->fsStatus;
    rest.cchText = params->cchText;
    rest.pszText = params->pszText;
    *params = rest;
    if ((params->fsStatus & WPM_TEXT) != 0)
    {
        // Without a buffer nothing can be copied, so the request fails with a count of 0.
        if (params->pszText == nullptr || params->cchText == 0)
        {
            params->cchText = 0;
            return MRFROMLONG(FALSE);
        }
        // cchText goes in as the size of the buffer and comes back as the number of characters
        // copied.
        params->cchText =
            ULONG(WinQueryWindowText(state->field, LONG(params->cchText), params->pszText));
    }
    else
    {
        params->cchText = ULONG(WinQueryWindowTextLength(state->field));
    }
    return MRFROMLONG(TRUE);
}

MRESULT Enable(HWND hwnd, MPARAM mp1)
{
    const State* state = StateOf(hwnd);
    if (SHORT1FROMMP(mp1) == FALSE)
    {
        // A button disabled while its arrow is held would otherwise go on spinning with the timer.
        EndTracking(hwnd);
    }
    if (state != nullptr && state->field != 0)
    {
        WinEnableWindow(state->field, SHORT1FROMMP(mp1) != FALSE ? TRUE : FALSE);
    }
    Redraw(hwnd);
    return nullptr;
}

// ---- drawing ---------------------------------------------------------------

void DrawArrow(HWND hwnd, HPS hps, Arrow arrow, const look::ButtonColors& colors)
{
    const State* state = StateOf(hwnd);
    // The face springs back while the pointer is off the arrow, though the press is still being
    // tracked.
    const bool pressed = state != nullptr && state->pressed == arrow && state->over;
    const RECTL rect = ArrowRect(hwnd, arrow);
    if (rect.xRight - rect.xLeft < 3 || rect.yTop - rect.yBottom < 3)
    {
        return;
    }
    const RECTL content =
        look::DrawButtonFace(hps, rect, colors, {pressed, false, IsDisabled(hwnd)});
    const LONG width = content.xRight - content.xLeft;
    const LONG height = content.yTop - content.yBottom;
    // Fits the triangle into the face. A content of 13 by 8 gives a half width of min(5, 5) = 5, a
    // rise of 3 + 1 = 4 and a base 2 above the bottom.
    const LONG half = std::max<LONG>(1, std::min((width - 3) / 2, height - 3));
    const LONG rise = std::max<LONG>(1, (half + 1) / 2 + (half > 3 ? 1 : 0));
    const LONG centreX = content.xLeft + width / 2;
    const LONG baseY = content.yBottom + (height - rise) / 2;
    POINTL points[3];
    // The y axis points up, so the tip of the up arrow lies above its base and that of the down
    // arrow below it.
    if (arrow == Arrow::Up)
    {
        points[0] = {centreX - half, baseY};
        points[1] = {centreX + half, baseY};
        points[2] = {centreX, baseY + rise};
    }
    else
    {
        points[0] = {centreX - half, baseY + rise};
        points[1] = {centreX + half, baseY + rise};
        points[2] = {centreX, baseY};
    }
    GpiSetColor(hps, IsDisabled(hwnd) ? colors.disabledText : colors.text);
    GpiBeginPath(hps, 1);
    // The path starts at the tip, and the three points lead over both ends of the base back to it.
    GpiMove(hps, &points[2]);
    GpiPolyLine(hps, 3, points);
    GpiCloseFigure(hps);
    GpiEndPath(hps);
    GpiFillPath(hps, 1, FPATH_ALTERNATE);
}

void Paint(HWND hwnd)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    const look::ButtonColors colors = look::ButtonColorsOf(hwnd);
    const RECTL frame = FieldFrame(hwnd);
    const LONG field = look::PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                       SYSCLR_ENTRYFIELD, false);
    WinFillRect(hps, &frame, field);
    if (BorderWidth(hwnd) > 0)
    {
        const State* state = StateOf(hwnd);
        // The focus sits in the inner field and not in this window, so it is the field that is
        // compared.
        const bool focused = state != nullptr && WinQueryFocus(HWND_DESKTOP) == state->field;
        LONG border =
            focused ? WinQuerySysColor(HWND_DESKTOP, SYSCLR_HILITEBACKGROUND, 0) : colors.border;
        // Tested last, so that a disabled frame is faded whatever the focus.
        if (IsDisabled(hwnd))
        {
            border = look::Mix(colors.border, colors.face, kDisabledFading);
        }
        GpiSetColor(hps, border);
        const POINTL corner{frame.xLeft, frame.yBottom};
        // The box includes its corner points while the rectangle ends one beyond its last pixel,
        // hence the 1 less.
        const POINTL opposite{frame.xRight - 1, frame.yTop - 1};
        GpiMove(hps, &corner);
        GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
    }
    // Drawn after the frame, because the arrows cover the column they share with it.
    if (HasArrows(hwnd))
    {
        DrawArrow(hwnd, hps, Arrow::Up, colors);
        DrawArrow(hwnd, hps, Arrow::Down, colors);
    }
    WinEndPaint(hps);
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd);
    case WM_DESTROY:
        Destroy(hwnd);
        // The default procedure runs after the State is gone, so messages it causes find none.
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_SIZE:
        PlaceField(hwnd);
        Redraw(hwnd);
        return nullptr;
    case WM_BUTTON1DOWN:
    // The second of two quick clicks arrives as a double click and has to spin like any other
    // press.
    case WM_BUTTON1DBLCLK:
        return ButtonDown(hwnd, mp1);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, mp1, mp2);
    case WM_BUTTON1UP:
        return ButtonUp(hwnd);
    case WM_TIMER:
        return Timer(hwnd, mp1, mp2);
    case WM_MOUSEWHEEL:
        return Wheel(hwnd, mp2);
    case WM_CHAR:
        return Char(hwnd, mp1, mp2);
    case WM_SETFOCUS:
        return SetFocus(hwnd, mp2);
    case WM_ENABLE:
        return Enable(hwnd, mp1);
    case WM_CONTROL:
        return Control(hwnd, mp1, mp2);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(LONG(DLGC_ENTRYFIELD));
    case WM_SETWINDOWPARAMS:
        return SetWindowParams(hwnd, mp1, mp2);
    case WM_QUERYWINDOWPARAMS:
        return QueryWindowParams(hwnd, mp1, mp2);
    case WM_PRESPARAMCHANGED:
    case WM_SYSCOLORCHANGE:
        Redraw(hwnd);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case SPBM_SETLIMITS:
        return SetLimits(hwnd, mp1, mp2, false);
    case SPBM_OVERRIDESETLIMITS:
        return SetLimits(hwnd, mp1, mp2, true);
    case SPBM_QUERYLIMITS:
        return QueryLimits(hwnd, mp1, mp2);
    case SPBM_SETCURRENTVALUE:
        return SetCurrentValue(hwnd, mp1);
    case SPBM_QUERYVALUE:
        return QueryValue(hwnd, mp1, mp2);
    case SPBM_SETARRAY:
        return SetArray(hwnd, mp1, mp2);
    case SPBM_SETTEXTLIMIT:
        return SetTextLimit(hwnd, mp1);
    case SPBM_SETMASTER:
        return SetMaster(hwnd, mp1);
    case SPBM_SPINUP:
        return SpinBy(hwnd, mp1, 1);
    case SPBM_SPINDOWN:
        return SpinBy(hwnd, mp1, -1);
    case kMsgQueryMaster:
        return QueryMaster(hwnd);
    case kMsgUserSpin:
        UserSpin(hwnd, static_cast<LONG>(LONGFROMMP(mp1)));
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

bool RegisterClass()
{
    // kWindowData must be reserved here, as StateOf keeps its pointer in those bytes.
    return RegisterSystemClass(WC_SPINBUTTON, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::spinbutton
