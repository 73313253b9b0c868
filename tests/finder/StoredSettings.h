// The settings as the profile holds them: the bytes under a key of the
// program's application, and the keys and bytes of the settings that the
// tests change the same way (in the order the program writes them).
#pragma once

#include "platform/prf.h"

#include <gtest/gtest.h>
#include <vector>

using Bytes = std::vector<unsigned char>;

// The bytes stored under the key; empty when there is none.
inline Bytes StoredSetting(const char* key)
{
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, "Tandrel", key, &size))
    {
        return {};
    }
    Bytes bytes(size);
    ULONG read = size;
    EXPECT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "Tandrel", key, bytes.data(), &read));
    bytes.resize(read);
    return bytes;
}

struct StoredKey
{
    const char* key;
    Bytes bytes;
};

// No All Drives at start, Skip CD-ROM Drives, the editor C:\TOOLS\VI.EXE
// with the prefix /r and the suffix -x, each per file, one call for all
// files, month first; the thread priority's two bytes as given.
inline std::vector<StoredKey> ChangedSettings(Bytes threadPriority)
{
    return {
        {"AllDrvsOnInit", {0, 0}},
        {"SkipCDDrvs", {1, 0}},
        {"SkipNetDrvs", {0, 0}},
        {"Editor",
         {'C', ':', '\\', 'T', 'O', 'O', 'L', 'S', '\\', 'V', 'I', '.', 'E', 'X', 'E', 0}},
        {"EditorPrefix", {'/', 'r', 0}},
        {"EditorSuffix", {'-', 'x', 0}},
        {"EditorPrefixPerFile", {1, 0}},
        {"EditorSuffixPerFile", {1, 0}},
        {"EditorMultiFile", {1, 0}},
        {"DateStyle", {1, 0}},
        {"ThreadPriority", std::move(threadPriority)},
    };
}
