// The controls of the program's pages as a user works them: found by id,
// clicked in their middle, check boxes set, texts read.
#pragma once

#include "finder/PreferencesPage.h"
#include "platform/controls.h"
#include "platform/win.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>

namespace pagecontrols
{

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

} // namespace pagecontrols
