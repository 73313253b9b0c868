// The entry field (WC_ENTRYFIELD): one line of text the user types, selects,
// cuts, copies and pastes.
//
// Positions. Every position (the caret, EM_SETSEL / EM_QUERYSEL, the first
// character shown) is a byte offset into the UTF-8 text, and always lies at
// the start of a character: a position given inside one moves back to its
// start. The text limit counts bytes too. A byte that is no UTF-8 is a
// character of its own.
//
// Messages (mp1, mp2 -> answer):
//   EM_QUERYCHANGED            -> TRUE when the text changed since the last query
//   EM_QUERYSEL                -> MRFROM2SHORT(first, after last)
//   EM_SETSEL (MPFROM2SHORT(anchor, caret)) -> TRUE; the caret goes to the second
//   EM_SETTEXTLIMIT (bytes)    -> TRUE; a longer text is cut (EN_CHANGE)
//   EM_CUT, EM_COPY, EM_CLEAR, EM_PASTE -> TRUE when something was done. A
//                                 read-only field only copies; an ES_UNREADABLE
//                                 one never gives its text away. A paste loses
//                                 its final line end; other control characters
//                                 become spaces.
//   EM_QUERYFIRSTCHAR          -> the first position shown
//   EM_SETFIRSTCHAR (position) -> TRUE (EN_SCROLL when it moved)
//   EM_QUERYREADONLY           -> TRUE or FALSE
//   EM_SETREADONLY (TRUE/FALSE) -> the state before
//   EM_SETINSERTMODE (TRUE insert, FALSE overwrite) -> the mode before
//   WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS: the window text is the field's
//   text (WinSetWindowText cuts it at the limit, puts the caret at its start
//   and always tells EN_CHANGE); the control data is an ENTRYFDATA.
//
// Notifications go to the owner as WM_CONTROL (MPFROM2SHORT(id, EN_*), hwnd),
// sent: EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE (after every change of the text,
// by the user or the program), EN_SCROLL (the first character shown moved),
// EN_OVERFLOW (typing or pasting hit the limit; an owner that raises the
// limit meanwhile gets the text in; otherwise the field beeps), EN_MEMERROR,
// EN_INSERTMODETOGGLE (the Insert key).
//
// Keys: the field keeps the editing keys (characters, Left, Right, Home,
// End, Delete, Backspace, Insert, Ctrl+A/C/V/X, Shift+Delete, Ctrl+Insert,
// Shift+Insert); the others (Tab, Enter, Esc, Up, Down, Alt+letter, ...) go
// to the owner through WinDefWindowProc. A read-only field passes typed
// characters on as well and beeps when the owner does not take them.
//
// Creation: the control data is an ENTRYFDATA (limit and first selection;
// the limit is 32 without one). With ES_MARGIN the window grows by its
// margin on every side, so the rectangle asked for is the text's, and a
// border is drawn around it. When the focus comes from another window of
// its top-level window (Tab, a mnemonic, the program) all its text is
// selected; a click, or the return of the focus to a window that was
// activated again, keeps the selection as it was. With ES_AUTOTAB a typed
// character that fills the field moves the focus to the next tab item.
//
// Look: the field draws its caret (a bar inserting, a block overwriting) and
// its selection only while it has the focus; read-only and disabled fields
// fade their background toward what they stand on, disabled ones draw their
// text in the disabled colour.
#include "pm/controls/EntryField.h"

#include "driver/Driver.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/gpi.h"
#include "pm/WindowManager.h"
#include "pm/controls/ControlWindow.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <glib.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pm::entryfield
{
namespace
{

// ---- state -----------------------------------------------------------------

constexpr std::size_t kDefaultLimit = 32;
constexpr LONG kMargin = 3; // ES_MARGIN: a border of 1 and a gap of 2 around the text
constexpr LONG kInset = 1;  // without ES_MARGIN, left and right of the text
constexpr ULONG kBeepFrequency = 880;
constexpr ULONG kBeepMilliseconds = 100;
constexpr int kFadedBackground = 45; // percent of what it stands on, read-only and disabled

struct State
{
    std::string text;
    std::size_t limit = kDefaultLimit;
    std::size_t anchor = 0; // the fixed end of the selection
    std::size_t caret = 0;  // the moving end, where the caret is
    std::size_t first = 0;  // the first position shown
    bool insert = true;
    bool changed = false;
    bool tracking = false;   // button 1 went down on it; it holds the capture
    bool clickFocus = false; // the focus comes from a click: no select-all
    USHORT highSurrogate = 0;
};

constexpr ULONG kWindowData = sizeof(State*);

State* StateOf(HWND hwnd)
{
    return static_cast<State*>(WinQueryWindowPtr(hwnd, 0));
}

using controls::Redraw;
using controls::Style;

bool HasStyle(HWND hwnd, ULONG bits)
{
    return (Style(hwnd) & bits) != 0;
}

bool IsDisabled(HWND hwnd)
{
    return HasStyle(hwnd, WS_DISABLED);
}

bool IsReadOnly(HWND hwnd)
{
    return HasStyle(hwnd, ES_READONLY);
}

bool IsMasked(HWND hwnd)
{
    return HasStyle(hwnd, ES_UNREADABLE);
}

bool HasFocus(HWND hwnd)
{
    return WinQueryFocus(HWND_DESKTOP) == hwnd;
}

void Beep()
{
    platform::driver::Current().Beep(kBeepFrequency, kBeepMilliseconds);
}

MRESULT Notify(HWND hwnd, USHORT code)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0)
    {
        return nullptr;
    }
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                      MPFROMHWND(hwnd));
}

// ---- characters ------------------------------------------------------------

// The bytes of the character at pos: its UTF-8 length, or 1 for a byte that
// starts none.
std::size_t CharLength(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length == 1 || pos + length > text.size() || !IsValidUtf8(text.substr(pos, length)))
    {
        return 1;
    }
    return length;
}

std::size_t Next(std::string_view text, std::size_t pos)
{
    return pos >= text.size() ? text.size() : pos + CharLength(text, pos);
}

std::size_t Prev(std::string_view text, std::size_t pos)
{
    if (pos == 0)
    {
        return 0;
    }
    for (std::size_t length = 2; length <= 4 && length <= pos; ++length)
    {
        if (CharLength(text, pos - length) == length)
        {
            return pos - length;
        }
    }
    return pos - 1;
}

// The start of the character that holds pos (the end for positions past it).
std::size_t Snap(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
    {
        return text.size();
    }
    std::size_t start = 0;
    while (start < pos)
    {
        const std::size_t next = Next(text, start);
        if (next > pos)
        {
            break;
        }
        start = next;
    }
    return start;
}

std::vector<std::size_t> Boundaries(std::string_view text)
{
    std::vector<std::size_t> bounds{0};
    for (std::size_t pos = 0; pos < text.size();)
    {
        pos = Next(text, pos);
        bounds.push_back(pos);
    }
    return bounds;
}

enum class Kind
{
    Space,
    Word,
    Other,
};

Kind KindAt(std::string_view text, std::size_t pos)
{
    const std::size_t length = CharLength(text, pos);
    gunichar character = static_cast<unsigned char>(text[pos]);
    if (length > 1 || character < 0x80)
    {
        character = g_utf8_get_char(text.data() + pos);
    }
    if (g_unichar_isspace(character))
    {
        return Kind::Space;
    }
    return g_unichar_isalnum(character) || character == '_' ? Kind::Word : Kind::Other;
}

// Ctrl+Right: past the rest of this word and the spaces after it.
std::size_t WordRight(std::string_view text, std::size_t pos)
{
    if (pos < text.size() && KindAt(text, pos) != Kind::Space)
    {
        const Kind kind = KindAt(text, pos);
        while (pos < text.size() && KindAt(text, pos) == kind)
        {
            pos = Next(text, pos);
        }
    }
    while (pos < text.size() && KindAt(text, pos) == Kind::Space)
    {
        pos = Next(text, pos);
    }
    return pos;
}

// Ctrl+Left: back over spaces, then to the start of the word before them.
std::size_t WordLeft(std::string_view text, std::size_t pos)
{
    while (pos > 0 && KindAt(text, Prev(text, pos)) == Kind::Space)
    {
        pos = Prev(text, pos);
    }
    if (pos > 0)
    {
        const Kind kind = KindAt(text, Prev(text, pos));
        while (pos > 0 && KindAt(text, Prev(text, pos)) == kind)
        {
            pos = Prev(text, pos);
        }
    }
    return pos;
}

// The run of characters of one kind around pos (a double click).
std::pair<std::size_t, std::size_t> WordAt(std::string_view text, std::size_t pos)
{
    if (text.empty())
    {
        return {0, 0};
    }
    if (pos >= text.size())
    {
        pos = Prev(text, text.size());
    }
    const Kind kind = KindAt(text, pos);
    std::size_t start = pos;
    while (start > 0 && KindAt(text, Prev(text, start)) == kind)
    {
        start = Prev(text, start);
    }
    std::size_t end = pos;
    while (end < text.size() && KindAt(text, end) == kind)
    {
        end = Next(text, end);
    }
    return {start, end};
}

// What a paste puts in a field of one line: line ends at the end go, other
// control characters become spaces.
std::string OneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    {
        text.pop_back();
    }
    for (char& c : text)
    {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        {
            c = ' ';
        }
    }
    return text;
}

// ---- layout ----------------------------------------------------------------

// Where the text of a field lies on the screen. It measures with a
// presentation space of the window (the paint's, or one of its own).
class Layout
{
public:
    Layout(HWND hwnd, const State& state, HPS paintSpace = 0)
        : hps_(paintSpace), ownSpace_(paintSpace == 0), bounds_(Boundaries(state.text)),
          masked_(IsMasked(hwnd))
    {
        if (ownSpace_)
        {
            hps_ = WinGetPS(hwnd);
        }
        look::PrepareSpace(hps_, hwnd);
        display_ = masked_ ? std::string(bounds_.size() - 1, '*') : state.text;
        widths_.assign(bounds_.size(), -1);
        widths_[0] = 0;
        GpiQueryFontMetrics(hps_, sizeof(metrics_), &metrics_);

        WinQueryWindowRect(hwnd, &area_);
        const LONG inset = HasStyle(hwnd, ES_MARGIN) ? kMargin : kInset;
        area_.xLeft += inset;
        area_.xRight -= inset;
        // Up and down the text may use the gap inside the border: a field
        // laid out one line high still shows its whole line.
        if (HasStyle(hwnd, ES_MARGIN))
        {
            area_.yBottom += 1;
            area_.yTop -= 1;
        }
        const LONG height = area_.yTop - area_.yBottom;
        baseline_ =
            area_.yBottom + (height - metrics_.lMaxBaselineExt) / 2 + metrics_.lMaxDescender;
        align_ = Style(hwnd) & (ES_CENTER | ES_RIGHT);
    }
    ~Layout()
    {
        if (ownSpace_ && hps_ != 0)
        {
            WinReleasePS(hps_);
        }
    }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    HPS Space() const { return hps_; }
    const RECTL& Area() const { return area_; }
    LONG Baseline() const { return baseline_; }
    const FONTMETRICS& Metrics() const { return metrics_; }
    const std::string& Display() const { return display_; }
    std::size_t Count() const { return bounds_.size() - 1; }
    // The room for text and the caret after it.
    LONG Room() const { return std::max<LONG>(0, area_.xRight - area_.xLeft - 1); }

    // The index of the character that starts at pos (a position of the text).
    std::size_t IndexOf(std::size_t pos) const
    {
        return std::size_t(std::lower_bound(bounds_.begin(), bounds_.end(), pos) - bounds_.begin());
    }
    std::size_t PositionOf(std::size_t index) const { return bounds_[index]; }
    std::size_t DisplayOffset(std::size_t index) const { return masked_ ? index : bounds_[index]; }

    // The width of the text before character index.
    LONG Width(std::size_t index) const
    {
        if (widths_[index] < 0)
        {
            POINTL box[TXTBOX_COUNT] = {};
            GpiQueryTextBox(hps_, LONG(DisplayOffset(index)), display_.data(), TXTBOX_COUNT, box);
            widths_[index] = box[TXTBOX_CONCAT].x;
        }
        return widths_[index];
    }

    // Where character index starts, in window coordinates, with first the
    // index of the first character shown.
    LONG X(std::size_t index, std::size_t first) const { return Origin(first) + Width(index); }

    LONG Origin(std::size_t first) const
    {
        const LONG total = Width(Count());
        if (first == 0 && total <= Room())
        {
            switch (align_)
            {
            case ES_CENTER:
                return area_.xLeft + (Room() - total) / 2;
            case ES_RIGHT:
                return area_.xLeft + Room() - total;
            default:
                break;
            }
        }
        return area_.xLeft - Width(first);
    }

    // The character boundary nearest to x.
    std::size_t Hit(LONG x, std::size_t first) const
    {
        const LONG at = x - Origin(first);
        std::size_t low = 0;
        std::size_t high = Count();
        while (low < high)
        {
            const std::size_t middle = (low + high + 1) / 2;
            if (Width(middle) <= at)
            {
                low = middle;
            }
            else
            {
                high = middle - 1;
            }
        }
        if (low < Count() && at - Width(low) > Width(low + 1) - at)
        {
            ++low;
        }
        return low;
    }

    // The smallest first index that shows character index within room
    // pixels of the left edge.
    std::size_t FirstFor(std::size_t index, LONG room) const
    {
        std::size_t low = 0;
        std::size_t high = index;
        while (low < high)
        {
            const std::size_t middle = (low + high) / 2;
            if (Width(index) - Width(middle) <= room)
            {
                high = middle;
            }
            else
            {
                low = middle + 1;
            }
        }
        return low;
    }

private:
    HPS hps_;
    bool ownSpace_;
    std::vector<std::size_t> bounds_;
    bool masked_;
    std::string display_;
    mutable std::vector<LONG> widths_;
    FONTMETRICS metrics_{};
    RECTL area_{};
    LONG baseline_ = 0;
    ULONG align_ = ES_LEFT;
};

// Brings the caret into view: with ES_AUTOSCROLL by as little as it takes,
// otherwise by half the field at a time. While text is hidden at the left,
// no room is left empty at the right (half the field without
// ES_AUTOSCROLL). True when the first character changed.
bool ScrollToCaret(HWND hwnd, State& state)
{
    const Layout layout(hwnd, state);
    const std::size_t count = layout.Count();
    const LONG room = layout.Room();
    const bool smooth = HasStyle(hwnd, ES_AUTOSCROLL);
    std::size_t first = layout.IndexOf(state.first);
    const std::size_t caret = layout.IndexOf(state.caret);
    if (layout.Width(count) <= room)
    {
        first = 0;
    }
    else
    {
        if (caret < first)
        {
            first = smooth ? caret : layout.FirstFor(caret, room / 2);
        }
        else if (layout.Width(caret) - layout.Width(first) > room)
        {
            first = layout.FirstFor(caret, smooth ? room : room / 2);
        }
        first = std::min(first, layout.FirstFor(count, smooth ? room : room / 2));
    }
    const std::size_t position = layout.PositionOf(first);
    if (position == state.first)
    {
        return false;
    }
    state.first = position;
    return true;
}

// The caret moved or the text changed: scroll, redraw, tell of a scroll.
void CaretMoved(HWND hwnd, State& state)
{
    const bool scrolled = ScrollToCaret(hwnd, state);
    Redraw(hwnd);
    if (scrolled)
    {
        Notify(hwnd, EN_SCROLL);
    }
}

std::pair<std::size_t, std::size_t> Selection(const State& state)
{
    return {std::min(state.anchor, state.caret), std::max(state.anchor, state.caret)};
}

// ---- changes ---------------------------------------------------------------

// After a change of the text: scroll to the caret, redraw, tell EN_CHANGE and
// then EN_SCROLL when the view moved.
void TextChanged(HWND hwnd, State& state)
{
    state.changed = true;
    const bool scrolled = ScrollToCaret(hwnd, state);
    Redraw(hwnd);
    Notify(hwnd, EN_CHANGE);
    if (scrolled && StateOf(hwnd) != nullptr)
    {
        Notify(hwnd, EN_SCROLL);
    }
}

// Replaces the selection with text, as far as the limit lets it in; the
// caret goes after it. Without room the owner hears EN_OVERFLOW and the
// field beeps. True when the text changed.
bool ReplaceSelection(HWND hwnd, std::string_view text)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return false;
    }
    auto room = [&]() -> std::size_t
    {
        const auto [start, end] = Selection(*state);
        const std::size_t kept = state->text.size() - (end - start);
        return kept >= state->limit ? 0 : state->limit - kept;
    };
    std::size_t fits = text.size();
    if (text.size() > room())
    {
        Notify(hwnd, EN_OVERFLOW);
        state = StateOf(hwnd);
        if (state == nullptr)
        {
            return false;
        }
        if (text.size() > room())
        {
            fits = CutAtCharacter(text, room());
            Beep();
        }
    }
    const auto [start, end] = Selection(*state);
    if (fits == 0 && (!text.empty() || start == end))
    {
        return false; // nothing went in, so the selection stays too
    }
    try
    {
        state->text.replace(start, end - start, text.substr(0, fits));
    }
    catch (const std::exception&)
    {
        Notify(hwnd, EN_MEMERROR);
        return false;
    }
    state->anchor = state->caret = start + fits;
    TextChanged(hwnd, *state);
    return true;
}

// The program's text: cut at the limit, caret at its start.
void SetText(HWND hwnd, std::string text)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    text.resize(CutAtCharacter(text, state->limit));
    state->text = std::move(text);
    state->anchor = state->caret = 0;
    TextChanged(hwnd, *state);
}

void SetLimit(HWND hwnd, std::size_t limit)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    state->limit = limit;
    if (state->text.size() <= limit)
    {
        return;
    }
    state->text.resize(CutAtCharacter(state->text, limit));
    state->anchor = std::min(state->anchor, state->text.size());
    state->caret = std::min(state->caret, state->text.size());
    state->first = Snap(state->text, state->first);
    TextChanged(hwnd, *state);
}

void Select(HWND hwnd, std::size_t anchor, std::size_t caret)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    state->anchor = Snap(state->text, anchor);
    state->caret = Snap(state->text, caret);
    CaretMoved(hwnd, *state);
}

bool Copy(HWND hwnd)
{
    const State* state = StateOf(hwnd);
    if (state == nullptr || IsMasked(hwnd))
    {
        return false;
    }
    const auto [start, end] = Selection(*state);
    if (start == end)
    {
        return false;
    }
    platform::driver::Current().SetClipboardText(state->text.substr(start, end - start));
    return true;
}

bool Clear(HWND hwnd)
{
    const State* state = StateOf(hwnd);
    if (state == nullptr || IsReadOnly(hwnd) || state->anchor == state->caret)
    {
        return false;
    }
    return ReplaceSelection(hwnd, {});
}

bool Cut(HWND hwnd)
{
    if (IsReadOnly(hwnd) || IsMasked(hwnd))
    {
        return false;
    }
    return Copy(hwnd) && Clear(hwnd);
}

bool Paste(HWND hwnd)
{
    if (IsReadOnly(hwnd))
    {
        return false;
    }
    const std::optional<std::string> text = platform::driver::Current().ClipboardText();
    if (!text || text->empty())
    {
        return false;
    }
    return ReplaceSelection(hwnd, OneLine(*text));
}

// ---- the keyboard ----------------------------------------------------------

void AutoTab(HWND hwnd)
{
    const State* state = StateOf(hwnd);
    if (state == nullptr || !HasStyle(hwnd, ES_AUTOTAB) || state->text.size() < state->limit)
    {
        return;
    }
    const HWND dialog = WinQueryWindow(hwnd, QW_OWNER);
    const HWND next = dialog != 0 ? WinEnumDlgItem(dialog, hwnd, EDI_NEXTTABITEM) : 0;
    if (next != 0 && next != hwnd)
    {
        WinSetFocus(HWND_DESKTOP, next);
    }
}

void TypeCharacter(HWND hwnd, gunichar character)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    char utf8[8] = {};
    const int length = g_unichar_to_utf8(character, utf8);
    const std::size_t caret = state->caret;
    const bool overwrite = !state->insert && state->anchor == caret && caret < state->text.size();
    if (overwrite)
    {
        state->caret = Next(state->text, caret); // the next character goes
    }
    if (ReplaceSelection(hwnd, std::string_view(utf8, std::size_t(length))))
    {
        AutoTab(hwnd);
    }
    else if (overwrite && (state = StateOf(hwnd)) != nullptr)
    {
        state->caret = state->anchor; // nothing went in
    }
}

// Left, Right, Home, End: with Shift the selection follows, with Ctrl by words.
void MoveKey(HWND hwnd, USHORT vk, USHORT fs)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    const bool extend = (fs & KC_SHIFT) != 0;
    const bool words = (fs & KC_CTRL) != 0;
    const std::string& text = state->text;
    const auto [start, end] = Selection(*state);
    std::size_t to = state->caret;
    switch (vk)
    {
    case VK_LEFT:
        to = words                     ? WordLeft(text, state->caret)
             : !extend && start != end ? start
                                       : Prev(text, state->caret);
        break;
    case VK_RIGHT:
        to = words                     ? WordRight(text, state->caret)
             : !extend && start != end ? end
                                       : Next(text, state->caret);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = text.size();
        break;
    default:
        break;
    }
    state->caret = to;
    if (!extend)
    {
        state->anchor = to;
    }
    CaretMoved(hwnd, *state);
}

void DeleteKey(HWND hwnd, bool backwards, bool words)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    if (IsReadOnly(hwnd))
    {
        Beep();
        return;
    }
    if (state->anchor == state->caret)
    {
        const std::string& text = state->text;
        const std::size_t caret = state->caret;
        state->caret = backwards ? (words ? WordLeft(text, caret) : Prev(text, caret))
                                 : (words ? WordRight(text, caret) : Next(text, caret));
    }
    ReplaceSelection(hwnd, {});
}

void ToggleInsert(HWND hwnd)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    state->insert = !state->insert;
    Redraw(hwnd);
    Notify(hwnd, EN_INSERTMODETOGGLE);
}

enum class Action
{
    None,
    Move,
    Delete,
    Backspace,
    Insert,
    Copy,
    Cut,
    Paste,
    SelectAll,
    Character,
    Surrogate,
};

// What a key does in the field; None leaves it to the owner (Tab, Enter, Esc,
// the arrows up and down, mnemonics with Alt, ...).
Action ActionOf(USHORT fs, USHORT character, USHORT vk)
{
    const bool shift = (fs & KC_SHIFT) != 0;
    const bool ctrl = (fs & KC_CTRL) != 0;
    const bool alt = (fs & KC_ALT) != 0;
    if ((fs & KC_VIRTUALKEY) != 0 && !alt)
    {
        switch (vk)
        {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
            return Action::Move;
        case VK_DELETE:
            return shift ? Action::Cut : Action::Delete;
        case VK_BACKSPACE:
            return Action::Backspace;
        case VK_INSERT:
            return ctrl ? Action::Copy : shift ? Action::Paste : Action::Insert;
        default:
            break; // a key that types a character types it here too
        }
    }
    if ((fs & KC_CHAR) == 0 || character == 0)
    {
        return Action::None;
    }
    if (ctrl && !alt)
    {
        switch (character)
        {
        case 'a':
        case 'A':
        case 0x01:
            return Action::SelectAll;
        case 'c':
        case 'C':
        case 0x03:
            return Action::Copy;
        case 'x':
        case 'X':
        case 0x18:
            return Action::Cut;
        case 'v':
        case 'V':
        case 0x16:
            return Action::Paste;
        default:
            return Action::None;
        }
    }
    if (alt && !ctrl)
    {
        return Action::None;
    }
    if (character < 0x20 || character == 0x7F)
    {
        return Action::None;
    }
    return character >= 0xD800 && character <= 0xDFFF ? Action::Surrogate : Action::Character;
}

void Surrogate(HWND hwnd, USHORT unit)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    if (unit < 0xDC00)
    {
        state->highSurrogate = unit;
        return;
    }
    const USHORT high = std::exchange(state->highSurrogate, USHORT(0));
    if (high != 0)
    {
        TypeCharacter(hwnd,
                      0x10000 + ((gunichar(high) - 0xD800) << 10) + (gunichar(unit) - 0xDC00));
    }
}

MRESULT Char(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT character = SHORT1FROMMP(mp2);
    const USHORT vk = SHORT2FROMMP(mp2);
    const Action action = IsDisabled(hwnd) ? Action::None : ActionOf(fs, character, vk);
    if (action == Action::None)
    {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    // A read-only field leaves typed characters to its owner (a drop-down
    // list picks an item by its first letter); nobody taking them is a beep.
    if ((action == Action::Character || action == Action::Surrogate) && IsReadOnly(hwnd))
    {
        const MRESULT taken = WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        if (LONGFROMMR(taken) == FALSE && (fs & KC_KEYUP) == 0)
        {
            Beep();
        }
        return taken;
    }
    if ((fs & KC_KEYUP) != 0)
    {
        return MRFROMLONG(TRUE);
    }
    switch (action)
    {
    case Action::Move:
        MoveKey(hwnd, vk, fs);
        break;
    case Action::Delete:
        DeleteKey(hwnd, false, (fs & KC_CTRL) != 0);
        break;
    case Action::Backspace:
        DeleteKey(hwnd, true, (fs & KC_CTRL) != 0);
        break;
    case Action::Insert:
        ToggleInsert(hwnd);
        break;
    case Action::Copy:
        Copy(hwnd);
        break;
    case Action::Cut:
        if (!Cut(hwnd) && IsReadOnly(hwnd))
        {
            Beep();
        }
        break;
    case Action::Paste:
        if (!Paste(hwnd) && IsReadOnly(hwnd))
        {
            Beep();
        }
        break;
    case Action::SelectAll:
        if (const State* state = StateOf(hwnd))
        {
            Select(hwnd, 0, state->text.size());
        }
        break;
    case Action::Character:
        TypeCharacter(hwnd, character);
        break;
    case Action::Surrogate:
        Surrogate(hwnd, character);
        break;
    case Action::None:
        break;
    }
    return MRFROMLONG(TRUE);
}

// ---- the mouse -------------------------------------------------------------

std::size_t PositionAt(HWND hwnd, const State& state, MPARAM mp1)
{
    const Layout layout(hwnd, state);
    const auto x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    return layout.PositionOf(layout.Hit(x, layout.IndexOf(state.first)));
}

void TakeFocus(HWND hwnd)
{
    if (HasFocus(hwnd))
    {
        return;
    }
    if (State* state = StateOf(hwnd))
    {
        state->clickFocus = true;
    }
    WinSetFocus(HWND_DESKTOP, hwnd);
    if (State* state = StateOf(hwnd))
    {
        state->clickFocus = false;
    }
}

void EndTracking(HWND hwnd)
{
    State* state = StateOf(hwnd);
    if (state == nullptr || !state->tracking)
    {
        return;
    }
    state->tracking = false;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
}

MRESULT ButtonDown(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (IsDisabled(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    TakeFocus(hwnd);
    State* state = StateOf(hwnd);
    if (state == nullptr || !HasFocus(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    state->caret = PositionAt(hwnd, *state, mp1);
    if ((SHORT2FROMMP(mp2) & KC_SHIFT) == 0)
    {
        state->anchor = state->caret;
    }
    state->tracking = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    CaretMoved(hwnd, *state);
    return MRFROMLONG(TRUE);
}

MRESULT DoubleClick(HWND hwnd, MPARAM mp1)
{
    if (IsDisabled(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    TakeFocus(hwnd);
    State* state = StateOf(hwnd);
    if (state == nullptr || !HasFocus(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    const std::size_t at = PositionAt(hwnd, *state, mp1);
    const auto [start, end] = WordAt(state->text, at);
    state->anchor = start;
    state->caret = end;
    CaretMoved(hwnd, *state);
    return MRFROMLONG(TRUE);
}

MRESULT MouseMove(HWND hwnd, MPARAM mp1)
{
    if (State* state = StateOf(hwnd); state != nullptr && state->tracking)
    {
        if (WinQueryCapture(HWND_DESKTOP) != hwnd)
        {
            EndTracking(hwnd); // someone else took the mouse
        }
        else
        {
            const std::size_t at = PositionAt(hwnd, *state, mp1);
            if (at != state->caret)
            {
                state->caret = at;
                CaretMoved(hwnd, *state);
            }
        }
    }
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    const HPOINTER text = WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE);
    HPOINTER pointer = text;
    if (owner != 0)
    {
        pointer = HPOINTER(LONGFROMMR(WinSendMsg(owner, WM_CONTROLPOINTER,
                                                 MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                                                 MPFROMLONG(LONG(text)))));
    }
    WinSetPointer(HWND_DESKTOP, pointer);
    return MRFROMLONG(TRUE);
}

MRESULT ButtonUp(HWND hwnd)
{
    EndTracking(hwnd);
    return MRFROMLONG(TRUE);
}

// ---- focus and state -------------------------------------------------------

// The focus moves here from another window of the same top-level window
// (Tab, a mnemonic, the program), not back from another application.
bool FocusFromNeighbour(HWND hwnd, HWND from)
{
    return from != 0 && from != hwnd && WinIsWindow(0, from) &&
           TopLevelOf(from) == TopLevelOf(hwnd);
}

MRESULT SetFocus(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return nullptr;
    }
    if (SHORT1FROMMP(mp2) != FALSE)
    {
        if (!state->clickFocus && FocusFromNeighbour(hwnd, HWNDFROMMP(mp1)))
        {
            state->anchor = 0;
            state->caret = state->text.size();
            ScrollToCaret(hwnd, *state);
        }
        Redraw(hwnd);
        Notify(hwnd, EN_SETFOCUS);
    }
    else
    {
        EndTracking(hwnd);
        state->highSurrogate = 0;
        Redraw(hwnd);
        Notify(hwnd, EN_KILLFOCUS);
    }
    return nullptr;
}

MRESULT Enable(HWND hwnd, MPARAM mp1)
{
    if (SHORT1FROMMP(mp1) == FALSE)
    {
        EndTracking(hwnd);
    }
    Redraw(hwnd);
    return nullptr;
}

MRESULT SetReadOnly(HWND hwnd, MPARAM mp1)
{
    const ULONG style = Style(hwnd);
    const ULONG changed = SHORT1FROMMP(mp1) != FALSE ? style | ES_READONLY : style & ~ES_READONLY;
    if (changed != style)
    {
        WinSetWindowULong(hwnd, QWL_STYLE, changed);
        Redraw(hwnd);
    }
    return MRFROMLONG((style & ES_READONLY) != 0 ? TRUE : FALSE);
}

MRESULT SetInsertMode(HWND hwnd, MPARAM mp1)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    const bool before = state->insert;
    state->insert = SHORT1FROMMP(mp1) != FALSE;
    Redraw(hwnd);
    return MRFROMLONG(before ? TRUE : FALSE);
}

MRESULT SetFirstChar(HWND hwnd, MPARAM mp1)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    const std::size_t first = Snap(state->text, SHORT1FROMMP(mp1));
    if (first != state->first)
    {
        state->first = first;
        Redraw(hwnd);
        Notify(hwnd, EN_SCROLL);
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryChanged(HWND hwnd)
{
    State* state = StateOf(hwnd);
    return MRFROMLONG(state != nullptr && std::exchange(state->changed, false) ? TRUE : FALSE);
}

MRESULT QuerySel(HWND hwnd)
{
    const State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return nullptr;
    }
    const auto [start, end] = Selection(*state);
    return MRFROM2SHORT(start, end);
}

// ---- creation and window parameters ----------------------------------------

bool HasLimit(const ENTRYFDATA* control)
{
    return control != nullptr && control->cb >= offsetof(ENTRYFDATA, ichMinSel);
}

bool HasSelection(const ENTRYFDATA* control)
{
    return control != nullptr && control->cb >= sizeof(ENTRYFDATA);
}

void ApplyControlData(HWND hwnd, const void* data)
{
    const auto* control = static_cast<const ENTRYFDATA*>(data);
    if (HasLimit(control))
    {
        SetLimit(hwnd, control->cchEditLimit);
    }
    if (HasSelection(control))
    {
        Select(hwnd, control->ichMinSel, control->ichMaxSel);
    }
}

MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    State* state = new (std::nothrow) State;
    if (state == nullptr)
    {
        return MRFROMLONG(TRUE);
    }
    WinSetWindowPtr(hwnd, 0, state);
    const auto* create = static_cast<const CREATESTRUCT*>(mp2);
    const auto* control = static_cast<const ENTRYFDATA*>(mp1);
    if (HasLimit(control))
    {
        state->limit = control->cchEditLimit;
    }
    if (create != nullptr && create->pszText != nullptr)
    {
        state->text = create->pszText;
        state->text.resize(CutAtCharacter(state->text, state->limit));
    }
    if (HasSelection(control))
    {
        state->anchor = Snap(state->text, control->ichMinSel);
        state->caret = Snap(state->text, control->ichMaxSel);
    }
    if (create != nullptr && (create->flStyle & ES_MARGIN) != 0)
    {
        WinSetWindowPos(hwnd, 0, create->x - kMargin, create->y - kMargin, create->cx + 2 * kMargin,
                        create->cy + 2 * kMargin, SWP_MOVE | SWP_SIZE);
    }
    return nullptr;
}

MRESULT SetWindowParams(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const auto* params = static_cast<const WNDPARAMS*>(mp1);
    if (params == nullptr || StateOf(hwnd) == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    if ((params->fsStatus & WPM_CTLDATA) != 0)
    {
        ApplyControlData(hwnd, params->pCtlData);
    }
    if ((params->fsStatus & WPM_TEXT) != 0)
    {
        SetText(hwnd, params->pszText != nullptr
                          ? std::string(params->pszText, strnlen(params->pszText, params->cchText))
                          : std::string());
    }
    const ULONG rest = params->fsStatus & ~(WPM_TEXT | WPM_CTLDATA);
    if (rest != 0)
    {
        WNDPARAMS others = *params;
        others.fsStatus = rest;
        return WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, &others, mp2);
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryWindowParams(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    auto* params = static_cast<WNDPARAMS*>(mp1);
    const State* state = StateOf(hwnd);
    if (params == nullptr || state == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    const ULONG asked = params->fsStatus;
    if ((asked & WPM_TEXT) != 0)
    {
        if (params->pszText == nullptr || params->cchText == 0)
        {
            params->cchText = 0;
            return MRFROMLONG(FALSE);
        }
        const std::size_t length = CutAtCharacter(state->text, params->cchText - 1);
        std::memcpy(params->pszText, state->text.data(), length);
        params->pszText[length] = '\0';
        params->cchText = ULONG(length);
    }
    else if ((asked & WPM_CCHTEXT) != 0)
    {
        params->cchText = ULONG(state->text.size());
    }
    if ((asked & WPM_CTLDATA) != 0)
    {
        if (params->pCtlData == nullptr || params->cbCtlData < sizeof(ENTRYFDATA))
        {
            params->cbCtlData = 0;
            return MRFROMLONG(FALSE);
        }
        const auto [start, end] = Selection(*state);
        const ENTRYFDATA data{USHORT(sizeof(ENTRYFDATA)), USHORT(state->limit), USHORT(start),
                              USHORT(end)};
        std::memcpy(params->pCtlData, &data, sizeof(data));
        params->cbCtlData = sizeof(data);
    }
    else if ((asked & WPM_CBCTLDATA) != 0)
    {
        params->cbCtlData = sizeof(ENTRYFDATA);
    }
    const ULONG rest = asked & (WPM_PRESPARAMS | WPM_CBPRESPARAMS);
    if (rest != 0)
    {
        params->fsStatus = rest;
        const MRESULT result = WinDefWindowProc(hwnd, WM_QUERYWINDOWPARAMS, params, mp2);
        params->fsStatus = asked;
        return result;
    }
    return MRFROMLONG(TRUE);
}

// ---- drawing ---------------------------------------------------------------

struct Colors
{
    LONG text = 0;
    LONG background = 0;
    LONG border = 0;
    LONG hiliteText = 0;
    LONG hiliteBackground = 0;
};

Colors ColorsOf(HWND hwnd)
{
    Colors colors;
    const bool disabled = IsDisabled(hwnd);
    colors.text = disabled ? look::PresColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR,
                                             PP_DISABLEDFOREGROUNDCOLORINDEX, SYSCLR_DISABLEDTEXT)
                           : look::PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                             SYSCLR_WINDOWTEXT);
    // A field keeps its own background whatever its dialog's is.
    const LONG field = look::PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                       SYSCLR_ENTRYFIELD, false);
    const LONG around =
        look::PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    const LONG faded = look::Mix(field, around, kFadedBackground);
    colors.background = field;
    LONG own = 0;
    if (disabled && WinQueryPresParam(hwnd, PP_DISABLEDBACKGROUNDCOLOR,
                                      PP_DISABLEDBACKGROUNDCOLORINDEX, nullptr, sizeof(own), &own,
                                      QPF_NOINHERIT | QPF_ID2COLORINDEX) == sizeof(own))
    {
        colors.background = own & 0xFFFFFF;
    }
    else if (disabled || IsReadOnly(hwnd))
    {
        colors.background = faded;
    }
    const LONG border =
        look::PresColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
    colors.border = disabled ? look::Mix(border, colors.background, 55) : border;
    colors.hiliteText = look::PresColor(hwnd, PP_HILITEFOREGROUNDCOLOR,
                                        PP_HILITEFOREGROUNDCOLORINDEX, SYSCLR_HILITEFOREGROUND);
    colors.hiliteBackground = look::PresColor(
        hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND);
    return colors;
}

void DrawRun(const Layout& layout, std::size_t from, std::size_t to, std::size_t first, LONG color)
{
    if (from >= to)
    {
        return;
    }
    const std::size_t offset = layout.DisplayOffset(from);
    const POINTL at{layout.X(from, first), layout.Baseline()};
    GpiSetColor(layout.Space(), color);
    GpiCharStringAt(layout.Space(), &at, LONG(layout.DisplayOffset(to) - offset),
                    layout.Display().data() + offset);
}

void DrawCaret(const Layout& layout, const State& state, std::size_t first, const Colors& colors)
{
    const RECTL& area = layout.Area();
    const std::size_t caret = layout.IndexOf(state.caret);
    const LONG x = layout.X(caret, first);
    const FONTMETRICS& metrics = layout.Metrics();
    const LONG bottom = std::max(area.yBottom, layout.Baseline() - metrics.lMaxDescender);
    const LONG top = std::min(area.yTop, layout.Baseline() + metrics.lMaxAscender);
    if (state.insert)
    {
        const RECTL bar{x, bottom, x + 1, top};
        WinFillRect(layout.Space(), &bar, colors.text);
        return;
    }
    // Overwrite: a block over the character that the next one replaces.
    const LONG width = caret < layout.Count() ? layout.Width(caret + 1) - layout.Width(caret)
                                              : std::max<LONG>(2, metrics.lAveCharWidth);
    const RECTL block{x, bottom, x + std::max<LONG>(width, 2), top};
    WinFillRect(layout.Space(), &block, colors.text);
    if (caret < layout.Count())
    {
        DrawRun(layout, caret, caret + 1, first, colors.background);
    }
}

void Paint(HWND hwnd)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (hps == 0)
    {
        return;
    }
    const State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        WinEndPaint(hps);
        return;
    }
    const Layout layout(hwnd, *state, hps);
    const Colors colors = ColorsOf(hwnd);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    if (HasStyle(hwnd, ES_MARGIN))
    {
        WinDrawBorder(hps, &rect, 1, 1, colors.border, colors.background, DB_INTERIOR);
    }
    else
    {
        WinFillRect(hps, &rect, colors.background);
    }

    RECTL clip = layout.Area();
    GpiIntersectClipRectangle(hps, &clip);
    const std::size_t first = layout.IndexOf(state->first);
    const std::size_t count = layout.Count();
    const bool focused = HasFocus(hwnd) && !IsDisabled(hwnd);
    const auto [start, end] = Selection(*state);
    const std::size_t from = layout.IndexOf(start);
    const std::size_t to = layout.IndexOf(end);
    if (focused && from < to)
    {
        DrawRun(layout, 0, from, first, colors.text);
        const RECTL band{layout.X(from, first), clip.yBottom, layout.X(to, first), clip.yTop};
        WinFillRect(hps, &band, colors.hiliteBackground);
        DrawRun(layout, from, to, first, colors.hiliteText);
        DrawRun(layout, to, count, first, colors.text);
    }
    else
    {
        DrawRun(layout, 0, count, first, colors.text);
    }
    if (focused)
    {
        DrawCaret(layout, *state, first, colors);
    }
    GpiResetClipRectangle(hps);
    WinEndPaint(hps);
}

// ---- the procedure ---------------------------------------------------------

MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, mp1, mp2);
    case WM_DESTROY:
        EndTracking(hwnd);
        delete StateOf(hwnd);
        WinSetWindowPtr(hwnd, 0, nullptr);
        return nullptr;
    case WM_SETWINDOWPARAMS:
        return SetWindowParams(hwnd, mp1, mp2);
    case WM_QUERYWINDOWPARAMS:
        return QueryWindowParams(hwnd, mp1, mp2);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(DLGC_ENTRYFIELD);
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_CHAR:
        return Char(hwnd, mp1, mp2);
    case WM_BUTTON1DOWN:
        return ButtonDown(hwnd, mp1, mp2);
    case WM_BUTTON1DBLCLK:
        return DoubleClick(hwnd, mp1);
    case WM_BUTTON1UP:
        return ButtonUp(hwnd);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, mp1);
    case WM_SETFOCUS:
        return SetFocus(hwnd, mp1, mp2);
    case WM_ENABLE:
        return Enable(hwnd, mp1);
    case WM_SIZE:
    case WM_PRESPARAMCHANGED:
        if (State* state = StateOf(hwnd))
        {
            CaretMoved(hwnd, *state);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case EM_QUERYCHANGED:
        return QueryChanged(hwnd);
    case EM_QUERYSEL:
        return QuerySel(hwnd);
    case EM_SETSEL:
        Select(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return MRFROMLONG(TRUE);
    case EM_SETTEXTLIMIT:
        SetLimit(hwnd, SHORT1FROMMP(mp1));
        return MRFROMLONG(TRUE);
    case EM_CUT:
        return MRFROMLONG(Cut(hwnd) ? TRUE : FALSE);
    case EM_COPY:
        return MRFROMLONG(Copy(hwnd) ? TRUE : FALSE);
    case EM_CLEAR:
        return MRFROMLONG(Clear(hwnd) ? TRUE : FALSE);
    case EM_PASTE:
        return MRFROMLONG(Paste(hwnd) ? TRUE : FALSE);
    case EM_QUERYFIRSTCHAR:
        if (const State* state = StateOf(hwnd))
        {
            return MRFROMSHORT(USHORT(state->first));
        }
        return nullptr;
    case EM_SETFIRSTCHAR:
        return SetFirstChar(hwnd, mp1);
    case EM_QUERYREADONLY:
        return MRFROMLONG(IsReadOnly(hwnd) ? TRUE : FALSE);
    case EM_SETREADONLY:
        return SetReadOnly(hwnd, mp1);
    case EM_SETINSERTMODE:
        return SetInsertMode(hwnd, mp1);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    try
    {
        return Dispatch(hwnd, msg, mp1, mp2);
    }
    catch (const std::exception&)
    {
        return MRFROMLONG(FALSE); // out of memory measuring or drawing: nothing done
    }
}

} // namespace

bool RegisterClass()
{
    return RegisterSystemClass(WC_ENTRYFIELD, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::entryfield
