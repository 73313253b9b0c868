/*
 * Turns a GDK key value and modifier state into the window manager's terms: shift flags, a virtual
 * key code, a character or a dead-key mark. MeaningOfKey sets the flags first, then tries the
 * function keys, the table, the dead keys and last the Unicode value, and the first that fits
 * decides the rest. It keeps no state between keys, so composing a dead key with the next one is
 * left to the caller.
 */
#include "driver/gtk/Keys.h"

#include <gdk/gdk.h>

namespace platform::driver::gtk
{
namespace
{

struct VirtualKey
{
    unsigned keyval;
    USHORT vk;
    // 0 for a key that types nothing. Some keys have both a code and a character, such as Tab.
    char32_t character;
};

// The keys with a VK_ code. Keypad keys with Num Lock off arrive as their
// cursor-key values; with Num Lock on they type digits and have no code.
constexpr VirtualKey kVirtualKeys[] = {
    {GDK_KEY_BackSpace, VK_BACKSPACE, U'\b'},
    {GDK_KEY_Tab, VK_TAB, U'\t'},
    {GDK_KEY_KP_Tab, VK_TAB, U'\t'},
    {GDK_KEY_ISO_Left_Tab, VK_BACKTAB, U'\t'},
    {GDK_KEY_Return, VK_NEWLINE, U'\r'},
    {GDK_KEY_KP_Enter, VK_ENTER, U'\r'},
    {GDK_KEY_Escape, VK_ESC, U'\x1B'},
    {GDK_KEY_space, VK_SPACE, U' '},
    {GDK_KEY_KP_Space, VK_SPACE, U' '},
    {GDK_KEY_Page_Up, VK_PAGEUP, 0},
    {GDK_KEY_KP_Page_Up, VK_PAGEUP, 0},
    {GDK_KEY_Page_Down, VK_PAGEDOWN, 0},
    {GDK_KEY_KP_Page_Down, VK_PAGEDOWN, 0},
    {GDK_KEY_End, VK_END, 0},
    {GDK_KEY_KP_End, VK_END, 0},
    {GDK_KEY_Home, VK_HOME, 0},
    {GDK_KEY_KP_Home, VK_HOME, 0},
    {GDK_KEY_Left, VK_LEFT, 0},
    {GDK_KEY_KP_Left, VK_LEFT, 0},
    {GDK_KEY_Up, VK_UP, 0},
    {GDK_KEY_KP_Up, VK_UP, 0},
    {GDK_KEY_Right, VK_RIGHT, 0},
    {GDK_KEY_KP_Right, VK_RIGHT, 0},
    {GDK_KEY_Down, VK_DOWN, 0},
    {GDK_KEY_KP_Down, VK_DOWN, 0},
    {GDK_KEY_Print, VK_PRINTSCRN, 0},
    {GDK_KEY_Insert, VK_INSERT, 0},
    {GDK_KEY_KP_Insert, VK_INSERT, 0},
    {GDK_KEY_Delete, VK_DELETE, 0},
    {GDK_KEY_KP_Delete, VK_DELETE, 0},
    {GDK_KEY_Scroll_Lock, VK_SCRLLOCK, 0},
    {GDK_KEY_Num_Lock, VK_NUMLOCK, 0},
    {GDK_KEY_Pause, VK_PAUSE, 0},
    {GDK_KEY_Break, VK_BREAK, 0},
    {GDK_KEY_Sys_Req, VK_SYSRQ, 0},
    {GDK_KEY_Caps_Lock, VK_CAPSLOCK, 0},
    {GDK_KEY_Shift_L, VK_SHIFT, 0},
    {GDK_KEY_Shift_R, VK_SHIFT, 0},
    {GDK_KEY_Control_L, VK_CTRL, 0},
    {GDK_KEY_Control_R, VK_CTRL, 0},
    {GDK_KEY_Alt_L, VK_ALT, 0},
    {GDK_KEY_Alt_R, VK_ALT, 0},
    {GDK_KEY_Meta_L, VK_ALT, 0},
    {GDK_KEY_Meta_R, VK_ALT, 0},
    {GDK_KEY_ISO_Level3_Shift, VK_ALTGRAF, 0},
    {GDK_KEY_Mode_switch, VK_ALTGRAF, 0},
};

// The dead keys are taken as one run of key values. The Compose key is counted with them, since it
// too types nothing itself and starts a sequence.
bool IsDeadKey(unsigned keyval)
{
    return (keyval >= GDK_KEY_dead_grave && keyval <= GDK_KEY_dead_greek) ||
           keyval == GDK_KEY_Multi_key;
}

} // namespace

// The flags are set for every key, whichever return is taken. A key that nothing below knows comes
// back with the flags alone.
KeyMeaning MeaningOfKey(unsigned keyval, unsigned state)
{
    KeyMeaning meaning;
    if ((state & GDK_SHIFT_MASK) != 0)
    {
        meaning.kc |= KC_SHIFT;
    }
    if ((state & GDK_CONTROL_MASK) != 0)
    {
        meaning.kc |= KC_CTRL;
    }
    if ((state & GDK_MOD1_MASK) != 0)
    {
        meaning.kc |= KC_ALT;
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
    {
        // Relies on both sets of codes running without gaps from F1 to F24: F5 gives VK_F1 + 4.
        meaning.vk = static_cast<USHORT>(VK_F1 + (keyval - GDK_KEY_F1));
        return meaning;
    }
    for (const VirtualKey& key : kVirtualKeys)
    {
        // The table comes before the Unicode step because its keys need their code too: space
        // gives VK_SPACE and a blank, where the last step would give only the blank.
        if (key.keyval == keyval)
        {
            meaning.vk = key.vk;
            meaning.character = key.character;
            return meaning;
        }
    }
    if (IsDeadKey(keyval))
    {
        meaning.dead = true;
        return meaning;
    }
    // Gives 0 for a key with no character, which the test below drops. Control does not alter the
    // result: with Ctrl held, the key value of a gives the character a and KC_CTRL, not a control
    // character.
    const guint32 unicode = gdk_keyval_to_unicode(keyval);
    // Control characters other than those above are no characters a key types.
    if (unicode >= 0x20 && unicode != 0x7F)
    {
        meaning.character = unicode;
    }
    return meaning;
}

} // namespace platform::driver::gtk
