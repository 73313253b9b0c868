// The controls of the program's pages as a user works them: found by id,
// clicked in their middle, check boxes set, texts typed and read.
#pragma once

#include "finder/PreferencesPage.h"
#include "finder/SearchPage.h"
#include "platform/controls.h"
#include "platform/win.h"
#include "testing/TestKit.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pagecontrols
{

inline constexpr USHORT kStartPathList = 3028;

inline HWND OnPreferencesPage(USHORT id)
{
    return WinWindowFromID(preferencesPage.client, id);
}

inline void ClickOn(HWND hwnd)
{
    ASSERT_NE(hwnd, 0u);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    ASSERT_TRUE(testkit::Click(hwnd, rect.xRight / 2, rect.yTop / 2));
    ASSERT_TRUE(testkit::WaitIdle());
}

inline bool Checked(HWND button)
{
    return SHORT1FROMMR(WinSendMsg(button, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

// Clicks a check box of the Preferences page until it shows the state.
inline void SetCheck(USHORT id, bool checked)
{
    if (Checked(OnPreferencesPage(id)) != checked)
    {
        ClickOn(OnPreferencesPage(id));
    }
    ASSERT_EQ(Checked(OnPreferencesPage(id)), checked) << id;
}

inline std::string TextOf(HWND hwnd)
{
    char text[300] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

// The items of the Search page's start-path list, in order.
inline std::vector<std::string> StartPaths()
{
    const HWND list = WinWindowFromID(searchPage.hwnd, kStartPathList);
    std::vector<std::string> items;
    const SHORT count = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
    for (SHORT index = 0; index < count; ++index)
    {
        char text[300] = "";
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
        items.push_back(text);
    }
    return items;
}

// Selects all the text of the field that has the focus and types the text
// over it, or pastes it there from the clipboard.
inline void ReplaceFocusedText(const std::string& text, bool pasted)
{
    testkit::KeyChar(U'a', KC_CTRL);
    if (pasted)
    {
        testkit::SetClipboardText(text);
        testkit::KeyChar(U'v', KC_CTRL);
    }
    else
    {
        testkit::Key(VK_BACKSPACE);
        ASSERT_TRUE(testkit::Type(text.c_str()));
    }
    ASSERT_TRUE(testkit::WaitIdle());
}

// Clicks into the entry field and types the text over what it holds.
inline void TypeOver(HWND entry, const char* text)
{
    ClickOn(entry);
    testkit::Key(VK_END);
    for (std::size_t left = TextOf(entry).size(); left > 0; --left)
    {
        testkit::Key(VK_BACKSPACE);
    }
    testkit::Type(text);
}

// The same in a Preferences page entry field, which then shows the text.
inline void RetypePreference(USHORT id, const char* text)
{
    const HWND entry = OnPreferencesPage(id);
    TypeOver(entry, text);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_EQ(TextOf(entry), text);
}

} // namespace pagecontrols
