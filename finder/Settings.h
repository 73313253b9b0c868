// The preferences of the file finder, kept in the user profile.
#pragma once

#include "foundation/String.h"
#include "platform/types.h"

// The field names are the profile keys; the 16-bit fields are stored as
// 2-byte blocks, the texts as string lists of one.
struct SettingsRecord
{
    SHORT AllDrvsOnInit = 1;
    SHORT SkipCDDrvs = 0;
    SHORT SkipNetDrvs = 1;
    String Editor = "E.EXE";
    String EditorPrefix = "";
    String EditorSuffix = "";
    SHORT EditorPrefixPerFile = 0;
    SHORT EditorSuffixPerFile = 0;
    SHORT EditorMultiFile = 0;
    SHORT DateStyle = 0;      // 0: day before month, 1: month before day
    SHORT ThreadPriority = 1; // 0: idle time, 1: regular, 2: time critical
};

extern SettingsRecord Settings;
// Derived from ThreadPriority when the settings are read; never stored.
// PRTYC_NOCHANGE until then.
extern ULONG SearchPriorityClass;

// The start values, before anything is read.
void SetSettingsDefaults();
// Reads the settings from the user profile; keys that are missing or hold a
// value of another length leave the field as it is.
void ReadSettings();
// Writes the settings to the user profile.
void WriteSettings();

// The priority class for the search thread of a ThreadPriority choice.
ULONG PriorityClassOf(SHORT threadPriority);
// Re-arranges the Search page's day and month spin buttons to DateStyle.
void ApplyDateStyle();
