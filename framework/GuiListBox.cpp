// GUILISTBOX: the list box with the framework's protocol, its list
// properties and the text of its first selected item; and the list-box
// operations on window descriptors.
#include "framework/GuiListBox.h"

#include "framework/FrameworkMessages.h"
#include "framework/Superclass.h"
#include "platform/controls.h"

#include <cstdlib>

namespace
{

// Maps the framework's property messages onto list-box messages, and wraps item insertion,
// selection, deletion and text lookup for callers holding a WindowDesc. GuiListBoxProc sends
// property reads through GetProperty, which takes the text itself and leaves the rest to
// GetListProperty; writes go straight to SetListProperty. Those two take the Superclass as a
// parameter, so another class can reuse the list properties and still fall back to its own base.
// Both text lookups ask for the length first and then fetch the characters.
constexpr USHORT PROP_ITEMCOUNT = 15;
constexpr USHORT PROP_SELECTION = 16;
constexpr USHORT PROP_TOPINDEX = 17;

Superclass gClass{.name = kGuiListBoxClass, .baseName = WC_LISTBOX, .typeName = "Listbox"};

// The cast back to SHORT matters: an error answer such as 0xFFFD becomes -3, so callers can reject
// failures and empty items with one test for length <= 0.
SHORT ItemTextLength(HWND hwnd, SHORT index)
{
    return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
        hwnd, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(index)), nullptr)));
}

// The count sent includes the terminator, so a length of 5 is sent as 6 and the buffer must hold
// at least length + 1 bytes.
void QueryItemText(HWND hwnd, SHORT index, SHORT length, char* buffer)
{
    WinSendMsg(hwnd, LM_QUERYITEMTEXT,
               MPFROM2SHORT(static_cast<USHORT>(index), static_cast<USHORT>(length + 1)), buffer);
}

// The text of the first selected item, allocated for the receiver; 0 when
// nothing with a text is selected.
MRESULT SelectedText(HWND hwnd)
{
    // LIT_FIRST starts the search at the top, so with several items selected only the first
    // counts. With no selection the index is negative, and the length query below then gives no
    // positive length.
    const auto index = static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(hwnd, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
    const SHORT length = ItemTextLength(hwnd, index);
    if (length <= 0)
    {
        return nullptr;
    }
    // The receiver takes ownership of this block, which comes from malloc and therefore has to be
    // released with free.
    auto* text = static_cast<char*>(std::malloc(std::size_t(length) + 1));
    if (text == nullptr)
    {
        return nullptr;
    }
    // Keeps the result a valid empty string if the query copies nothing.
    text[0] = '\0';
    QueryItemText(hwnd, index, length, text);
    return MRFROMP(text);
}

// The return value tells whether the property was recognised, separately from the answer, because
// 0 is a valid answer, for instance the count of an empty list.
bool AnswerListProperty(HWND hwnd, USHORT property, MRESULT& answer)
{
    switch (property)
    {
    case PROP_ITEMCOUNT:
        answer = WinSendMsg(hwnd, LM_QUERYITEMCOUNT, nullptr, nullptr);
        return true;
    case PROP_SELECTION:
        answer = WinSendMsg(hwnd, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)),
                            nullptr);
        return true;
    case PROP_TOPINDEX:
        answer = WinSendMsg(hwnd, LM_QUERYTOPINDEX, nullptr, nullptr);
        return true;
    default:
        return false;
    }
}

bool TakeListProperty(HWND hwnd, USHORT property, MPARAM value)
{
    switch (property)
    {
    case PROP_ITEMCOUNT:
    case PROP_SELECTION:
        // Returning true swallows the write, so SetListProperty does not pass it to the base.
        return true; // get only
    case PROP_TOPINDEX:
        WinSendMsg(hwnd, LM_SETTOPINDEX, MPFROMSHORT(SHORT1FROMMP(value)), nullptr);
        return true;
    default:
        return false;
    }
}

MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT property = SHORT2FROMMP(mp1);
    // Caught before GetListProperty, which does not know PROP_TEXT and would hand it to the base
    // class.
    if (property == PROP_TEXT)
    {
        return SelectedText(hwnd);
    }
    return GetListProperty(gClass, hwnd, mp1, mp2);
}

MRESULT GuiListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_GUIGETPROPERTY:
        return GetProperty(hwnd, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetListProperty(gClass, hwnd, mp1, mp2);
    default:
        break;
    }
    return SuperclassProc(gClass, hwnd, msg, mp1, mp2);
}

} // namespace

BOOL RegisterGuiListBox(HAB hab)
{
    return RegisterSuperclass(hab, gClass, GuiListBoxProc);
}

MRESULT GetListProperty(const Superclass& cls, HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (MRESULT answer = nullptr; AnswerListProperty(hwnd, SHORT2FROMMP(mp1), answer))
    {
        return answer;
    }
    return PassToBase(cls, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
}

MRESULT SetListProperty(const Superclass& cls, HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (TakeListProperty(hwnd, SHORT2FROMMP(mp1), mp2))
    {
        return nullptr;
    }
    return PassToBase(cls, hwnd, WM_GUISETPROPERTY, mp1, mp2);
}

SHORT InsertListItem(const WindowDesc& desc, SHORT index, const String& text)
{
    // The casts keep the bit pattern of negative positions such as LIT_END. A String without a
    // buffer is inserted as an empty item, so the message always carries a valid pointer.
    const MRESULT answer =
        WinSendMsg(desc.hwnd, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(index)),
                   MPFROMP(text.Text() != nullptr ? text.Text() : ""));
    // As a SHORT, the answer is the new item's index, or negative when the insertion failed.
    return static_cast<SHORT>(SHORT1FROMMR(answer));
}

BOOL SelectListItem(const WindowDesc& desc, SHORT index, BOOL select)
{
    const MRESULT answer =
        WinSendMsg(desc.hwnd, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(index)),
                   MPFROMSHORT(static_cast<USHORT>(select)));
    // Reduces any nonzero answer to exactly TRUE.
    return LONGFROMMR(answer) != 0 ? TRUE : FALSE;
}

SHORT DeleteListItem(const WindowDesc& desc, SHORT index)
{
    const MRESULT answer =
        WinSendMsg(desc.hwnd, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(index)), nullptr);
    // LM_DELETEITEM answers with the number of items left, not with the deleted index.
    return static_cast<SHORT>(SHORT1FROMMR(answer));
}

String QueryListItemText(const WindowDesc& desc, SHORT index)
{
    const SHORT length = ItemTextLength(desc.hwnd, index);
    if (length <= 0)
    {
        return String();
    }
    // The String is sized before the query because the list box writes straight into its buffer,
    // up to length characters and the terminator.
    String text = String::FromBuffer("", length);
    // Without a buffer the query is skipped, and the caller receives a String whose Text() is
    // null.
    if (text.Text() != nullptr)
    {
        QueryItemText(desc.hwnd, index, length, text.Text());
    }
    return text;
}
