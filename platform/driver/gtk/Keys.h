// What a key of the desktop means to the window system: GDK's key values and
// modifier state as VK_ codes, KC_ shift flags and the character typed.
#pragma once

#include "platform/win.h"

namespace platform::driver::gtk
{

struct KeyMeaning
{
    USHORT vk = 0;          // a VK_* code, 0 for a key that only types
    USHORT kc = 0;          // KC_SHIFT, KC_CTRL, KC_ALT
    char32_t character = 0; // the character the key types without an input method, or 0
    bool dead = false;      // a dead key: it types nothing by itself
};

// keyval is a GDK key value (GDK_KEY_*), state GDK's modifier mask.
KeyMeaning MeaningOfKey(unsigned keyval, unsigned state);

} // namespace platform::driver::gtk
