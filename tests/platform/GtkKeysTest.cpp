// The desktop driver's reading of keys: GDK key values and modifier state as
// the window system's virtual keys, shift flags and characters.
#include "driver/gtk/Keys.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

namespace
{

using platform::driver::gtk::KeyMeaning;
using platform::driver::gtk::MeaningOfKey;

struct KeyCase
{
    const char* name;
    unsigned keyval;
    unsigned state;
    USHORT vk;
    USHORT kc;
    char32_t character;
    bool dead;
};

const KeyCase kKeyCases[] = {
    {"Letter", GDK_KEY_a, 0, 0, 0, U'a', false},
    {"ShiftedLetter", GDK_KEY_A, GDK_SHIFT_MASK, 0, KC_SHIFT, U'A', false},
    {"CtrlLetter", GDK_KEY_c, GDK_CONTROL_MASK, 0, KC_CTRL, U'c', false},
    {"AltLetter", GDK_KEY_f, GDK_MOD1_MASK, 0, KC_ALT, U'f', false},
    {"AllShiftKeys", GDK_KEY_X, GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK, 0,
     KC_SHIFT | KC_CTRL | KC_ALT, U'X', false},
    {"Umlaut", GDK_KEY_odiaeresis, 0, 0, 0, U'\u00F6', false},
    {"Euro", GDK_KEY_EuroSign, 0, 0, 0, U'\u20AC', false},
    {"Digit", GDK_KEY_7, 0, 0, 0, U'7', false},
    {"KeypadDigitWithNumLock", GDK_KEY_KP_7, GDK_MOD2_MASK, 0, 0, U'7', false},
    {"KeypadHomeWithoutNumLock", GDK_KEY_KP_Home, 0, VK_HOME, 0, 0, false},
    {"Space", GDK_KEY_space, 0, VK_SPACE, 0, U' ', false},
    {"Enter", GDK_KEY_Return, 0, VK_NEWLINE, 0, U'\r', false},
    {"KeypadEnter", GDK_KEY_KP_Enter, 0, VK_ENTER, 0, U'\r', false},
    {"Tab", GDK_KEY_Tab, 0, VK_TAB, 0, U'\t', false},
    {"ShiftTab", GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, VK_BACKTAB, KC_SHIFT, U'\t', false},
    {"Backspace", GDK_KEY_BackSpace, 0, VK_BACKSPACE, 0, U'\b', false},
    {"Escape", GDK_KEY_Escape, 0, VK_ESC, 0, U'\x1B', false},
    {"Delete", GDK_KEY_Delete, 0, VK_DELETE, 0, 0, false},
    {"Insert", GDK_KEY_Insert, 0, VK_INSERT, 0, 0, false},
    {"ShiftLeft", GDK_KEY_Left, GDK_SHIFT_MASK, VK_LEFT, KC_SHIFT, 0, false},
    {"Up", GDK_KEY_Up, 0, VK_UP, 0, 0, false},
    {"Right", GDK_KEY_Right, 0, VK_RIGHT, 0, 0, false},
    {"Down", GDK_KEY_Down, 0, VK_DOWN, 0, 0, false},
    {"Home", GDK_KEY_Home, 0, VK_HOME, 0, 0, false},
    {"End", GDK_KEY_End, 0, VK_END, 0, 0, false},
    {"PageUp", GDK_KEY_Page_Up, 0, VK_PAGEUP, 0, 0, false},
    {"CtrlPageDown", GDK_KEY_Page_Down, GDK_CONTROL_MASK, VK_PAGEDOWN, KC_CTRL, 0, false},
    {"F1", GDK_KEY_F1, 0, VK_F1, 0, 0, false},
    {"AltF4", GDK_KEY_F4, GDK_MOD1_MASK, VK_F4, KC_ALT, 0, false},
    {"F10IsTheMenuKey", GDK_KEY_F10, 0, VK_MENU, 0, 0, false},
    {"F24", GDK_KEY_F24, 0, VK_F24, 0, 0, false},
    {"Shift", GDK_KEY_Shift_L, 0, VK_SHIFT, 0, 0, false},
    {"Ctrl", GDK_KEY_Control_R, 0, VK_CTRL, 0, 0, false},
    {"Alt", GDK_KEY_Alt_L, 0, VK_ALT, 0, 0, false},
    {"AltGr", GDK_KEY_ISO_Level3_Shift, 0, VK_ALTGRAF, 0, 0, false},
    {"CapsLock", GDK_KEY_Caps_Lock, 0, VK_CAPSLOCK, 0, 0, false},
    {"Pause", GDK_KEY_Pause, 0, VK_PAUSE, 0, 0, false},
    {"PrintScreen", GDK_KEY_Print, 0, VK_PRINTSCRN, 0, 0, false},
    {"DeadAcute", GDK_KEY_dead_acute, 0, 0, 0, 0, true},
    {"DeadDiaeresis", GDK_KEY_dead_diaeresis, GDK_SHIFT_MASK, 0, KC_SHIFT, 0, true},
    {"Compose", GDK_KEY_Multi_key, 0, 0, 0, 0, true},
    {"CapsLockStateIsNoShift", GDK_KEY_B, GDK_LOCK_MASK, 0, 0, U'B', false},
    {"UnknownKeyTypesNothing", GDK_KEY_VoidSymbol, 0, 0, 0, 0, false},
};

class GtkKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(GtkKeys, MeanWhatTheWindowSystemExpects)
{
    const KeyCase& c = GetParam();
    const KeyMeaning meaning = MeaningOfKey(c.keyval, c.state);
    EXPECT_EQ(meaning.vk, c.vk);
    EXPECT_EQ(meaning.kc, c.kc);
    EXPECT_EQ(static_cast<unsigned>(meaning.character), static_cast<unsigned>(c.character));
    EXPECT_EQ(meaning.dead, c.dead);
}

INSTANTIATE_TEST_SUITE_P(Table, GtkKeys, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& param)
                         { return std::string(param.param.name); });

} // namespace
