/*
 * Holds the finder's preferences in one global record and moves them to and from the user profile,
 * one key per field. Application and key names come from the string table, so a field survives a
 * restart only if reading and writing use the same id. ReadSettings also derives the priority
 * class that the search thread gives itself. ApplyDateStyle swaps the roles of the Search page's
 * two date spin buttons and keeps the date they show. SetSettingsDefaults belongs before
 * ReadSettings, as it replaces the whole record.
 */
#include "finder/Settings.h"

#include "finder/SearchCriteria.h"
#include "finder/SearchPage.h"
#include "foundation/Profile.h"
#include "framework/FrameworkMessages.h"
#include "platform/dos.h"
#include "platform/prf.h"
#include "shell/Status.h"

SettingsRecord Settings;
ULONG SearchPriorityClass = PRTYC_NOCHANGE;

namespace
{

constexpr ULONG kApplicationNameText = 1051;

// The string-table ids of the key names.
constexpr ULONG kKeyAllDrvsOnInit = 1062;
constexpr ULONG kKeySkipCDDrvs = 1078;
constexpr ULONG kKeySkipNetDrvs = 1079;
constexpr ULONG kKeyEditor = 1057;
constexpr ULONG kKeyEditorPrefix = 1081;
constexpr ULONG kKeyEditorSuffix = 1058;
constexpr ULONG kKeyEditorPrefixPerFile = 1082;
constexpr ULONG kKeyEditorSuffixPerFile = 1083;
constexpr ULONG kKeyEditorMultiFile = 1059;
constexpr ULONG kKeyDateStyle = 1061;
constexpr ULONG kKeyThreadPriority = 1060;

constexpr USHORT kFirstDateSpin = 3007;
constexpr USHORT kSecondDateSpin = 3009;
constexpr USHORT PROP_SPIN_LOWERLIMIT = 16;
constexpr USHORT PROP_SPIN_UPPERLIMIT = 17;
constexpr USHORT PROP_SPIN_VALUE = 19;

void ReadShort(ULONG key, SHORT& field)
{
    ProfileReadBlock(HINI_USERPROFILE, ResourceText(kApplicationNameText), ResourceText(key), &field,
                     sizeof field, 1);
}

void ReadText(ULONG key, String& field)
{
    ProfileReadStrings(HINI_USERPROFILE, ResourceText(kApplicationNameText), ResourceText(key), &field, 1);
}

void WriteShort(ULONG key, const SHORT& field)
{
    ProfileWriteBlock(HINI_USERPROFILE, ResourceText(kApplicationNameText), ResourceText(key), &field,
                      sizeof field, 1);
}

void WriteText(ULONG key, const String& field)
{
    ProfileWriteStrings(HINI_USERPROFILE, ResourceText(kApplicationNameText), ResourceText(key), &field, 1);
}

void SetSpin(USHORT id, LONG lower, LONG upper, LONG value)
{
    WindowDesc spin;
    GetControl(searchPage, spin, id, "Spin Button");
    // The limits go in before the value: when a button changes from 1-12 to 1-31, a day such as 25
    // would still lie outside the old range.
    SetProperty(spin, PROP_SPIN_LOWERLIMIT, lower);
    SetProperty(spin, PROP_SPIN_UPPERLIMIT, upper);
    SetProperty(spin, PROP_SPIN_VALUE, value);
}

WindowDesc DateSpin(USHORT id)
{
    WindowDesc spin;
    GetControl(searchPage, spin, id, "Spin Button");
    return spin;
}

// What the user has spun is in the criteria only once Go! collects it, so
// the day and month come from the spin buttons when they hold a date: the
// day is the one that goes up to 31.
void ShownDate(LONG& day, LONG& month)
{
    const WindowDesc first = DateSpin(kFirstDateSpin);
    const WindowDesc second = DateSpin(kSecondDateSpin);
    // The upper limit tells how the buttons are arranged now, whereas Settings.DateStyle may
    // already hold the new choice. If neither limit is 31, the caller's day and month stay.
    if (GetProperty(first, PROP_SPIN_UPPERLIMIT) == 31)
    {
        day = GetProperty(first, PROP_SPIN_VALUE);
        month = GetProperty(second, PROP_SPIN_VALUE);
    }
    else if (GetProperty(second, PROP_SPIN_UPPERLIMIT) == 31)
    {
        day = GetProperty(second, PROP_SPIN_VALUE);
        month = GetProperty(first, PROP_SPIN_VALUE);
    }
}

} // namespace

void SetSettingsDefaults()
{
    // The start values are the member initialisers of SettingsRecord, so a new field needs its
    // default only there.
    Settings = SettingsRecord{};
    SearchPriorityClass = PRTYC_NOCHANGE;
}

ULONG PriorityClassOf(SHORT threadPriority)
{
    switch (threadPriority)
    {
    case 0:
        return PRTYC_IDLETIME;
    case 2:
        return PRTYC_TIMECRITICAL;
    // Covers 1 and also values outside 0 to 2, which the profile may hold.
    default:
        return PRTYC_REGULAR;
    }
}

void ReadSettings()
{
    ReadShort(kKeyAllDrvsOnInit, Settings.AllDrvsOnInit);
    ReadShort(kKeySkipCDDrvs, Settings.SkipCDDrvs);
    ReadShort(kKeySkipNetDrvs, Settings.SkipNetDrvs);
    ReadText(kKeyEditor, Settings.Editor);
    ReadText(kKeyEditorPrefix, Settings.EditorPrefix);
    ReadText(kKeyEditorSuffix, Settings.EditorSuffix);
    ReadShort(kKeyEditorPrefixPerFile, Settings.EditorPrefixPerFile);
    ReadShort(kKeyEditorSuffixPerFile, Settings.EditorSuffixPerFile);
    ReadShort(kKeyEditorMultiFile, Settings.EditorMultiFile);
    ReadShort(kKeyDateStyle, Settings.DateStyle);
    ReadShort(kKeyThreadPriority, Settings.ThreadPriority);
    // Must follow the read of ThreadPriority. Code that changes the field later has to derive the
    // class again, as WriteSettings does not.
    SearchPriorityClass = PriorityClassOf(Settings.ThreadPriority);
}

void WriteSettings()
{
    // The fields and ids must match those in ReadSettings; a field left out here would lose the
    // user's change at the next start.
    WriteShort(kKeyAllDrvsOnInit, Settings.AllDrvsOnInit);
    WriteShort(kKeySkipCDDrvs, Settings.SkipCDDrvs);
    WriteShort(kKeySkipNetDrvs, Settings.SkipNetDrvs);
    WriteText(kKeyEditor, Settings.Editor);
    WriteText(kKeyEditorPrefix, Settings.EditorPrefix);
    WriteText(kKeyEditorSuffix, Settings.EditorSuffix);
    WriteShort(kKeyEditorPrefixPerFile, Settings.EditorPrefixPerFile);
    WriteShort(kKeyEditorSuffixPerFile, Settings.EditorSuffixPerFile);
    WriteShort(kKeyEditorMultiFile, Settings.EditorMultiFile);
    WriteShort(kKeyDateStyle, Settings.DateStyle);
    WriteShort(kKeyThreadPriority, Settings.ThreadPriority);
}

void ApplyDateStyle()
{
    // Before the Search page exists there are no spin buttons to arrange; it
    // lays them out from DateStyle itself when it loads.
    if (searchPage.hwnd == 0)
    {
        return;
    }
    LONG day = searchCriteria.dateDay;
    LONG month = searchCriteria.dateMonth;
    // Both values are fetched before either button is set, since SetSpin overwrites the limits and
    // values that ShownDate goes by. The criteria loaded above are the fallback.
    ShownDate(day, month);
    if (Settings.DateStyle == 0)
    {
        SetSpin(kFirstDateSpin, 1, 31, day);
        SetSpin(kSecondDateSpin, 1, 12, month);
    }
    else
    {
        // 25 December, shown as 25 and 12, becomes 12 in the first button and 25 in the second.
        SetSpin(kFirstDateSpin, 1, 12, month);
        SetSpin(kSecondDateSpin, 1, 31, day);
    }
}
