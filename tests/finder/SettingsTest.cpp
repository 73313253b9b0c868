/*
 * Checks how the settings travel between the global Settings record and the program's keys in the
 * user profile. A test either changes Settings and calls WriteSettings, or puts raw bytes under a
 * key and calls ReadSettings; it then looks at the stored bytes, the record, or
 * SearchPriorityClass, which reading derives from ThreadPriority. The globals outlive a test, so
 * the fixture loads the defaults before and after each one. The anchor block must be in place
 * before the defaults are loaded and is released after them.
 */
#include "finder/Settings.h"

#include "StoredSettings.h"
#include "foundation/Profile.h"
#include "platform/dos.h"
#include "platform/prf.h"
#include "shell/Application.h"
#include "support/DriveFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Copied while the program starts, before any test can have read the settings.
const ULONG priorityClassAtStart = SearchPriorityClass;

// Must equal the application name that StoredSetting reads under, or Store and Stored would look
// at different keys.
constexpr char kApp[] = "Tandrel";

// A profile of its own in the fixture's configuration folder, and the
// anchor block the string table is read through.
class SettingsTest : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        hab_ = WinInitialize(0);
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_NE(hab_, 0u);
        GetApplication()->AnchorBlock = hab_;
        SetSettingsDefaults();
    }
    void TearDown() override
    {
        SetSettingsDefaults();
        WinTerminate(hab_);
        DriveFixture::TearDown();
    }

    static Bytes Stored(const char* key) { return StoredSetting(key); }

    // The size is part of the test: ReadSettings accepts a number by its stored length. The
    // const_cast serves the call's non-const parameter; the data is input here.
    static void Store(const char* key, const void* data, ULONG size)
    {
        ASSERT_TRUE(
            PrfWriteProfileData(HINI_USERPROFILE, kApp, key, const_cast<void*>(data), size));
    }

    HAB hab_ = 0;
};

void ExpectDefaults(const SettingsRecord& s)
{
    EXPECT_EQ(s.AllDrvsOnInit, 1);
    EXPECT_EQ(s.SkipCDDrvs, 0);
    EXPECT_EQ(s.SkipNetDrvs, 1);
    EXPECT_STREQ(s.Editor.Text(), "E.EXE");
    EXPECT_STREQ(s.EditorPrefix.Text(), "");
    EXPECT_STREQ(s.EditorSuffix.Text(), "");
    EXPECT_EQ(s.EditorPrefixPerFile, 0);
    EXPECT_EQ(s.EditorSuffixPerFile, 0);
    EXPECT_EQ(s.EditorMultiFile, 0);
    EXPECT_EQ(s.DateStyle, 0);
    EXPECT_EQ(s.ThreadPriority, 1);
}

TEST_F(SettingsTest, StartWithTheDefaultsAndNoPriorityClass)
{
    EXPECT_EQ(priorityClassAtStart, PRTYC_NOCHANGE);
    ExpectDefaults(Settings);
    EXPECT_EQ(SearchPriorityClass, PRTYC_NOCHANGE);
}

TEST_F(SettingsTest, FirstRunWithAnEmptyProfileKeepsTheDefaults)
{
    ReadSettings();
    ExpectDefaults(Settings);
    // Reading sets the class even when no key exists: the default ThreadPriority of 1 maps to the
    // regular class.
    EXPECT_EQ(SearchPriorityClass, PRTYC_REGULAR);
    EXPECT_EQ(ProfileKeyList(HINI_USERPROFILE, kApp).Text(), nullptr) << "reading wrote nothing";
}

TEST_F(SettingsTest, WritesEveryKeyInOrderWithItsExactBytes)
{
    // Each value differs from its default, so a setting that is not written or not read back shows
    // up below.
    Settings.AllDrvsOnInit = 0;
    Settings.SkipCDDrvs = 1;
    Settings.SkipNetDrvs = 0;
    Settings.Editor = "C:\\TOOLS\\VI.EXE";
    Settings.EditorPrefix = "/r";
    Settings.EditorSuffix = "-x";
    Settings.EditorPrefixPerFile = 1;
    Settings.EditorSuffixPerFile = 1;
    Settings.EditorMultiFile = 1;
    Settings.DateStyle = 1;
    Settings.ThreadPriority = 0x0102; // both bytes visible
    WriteSettings();

    // 0x0102 is stored low byte first, as 2 and then 1.
    const std::vector<StoredKey> expected = ChangedSettings({2, 1});
    std::string keys;
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(Stored(e.key), e.bytes);
        keys += std::string(keys.empty() ? "" : "\t") + e.key;
    }
    // The key list is joined by tabs, so this one comparison covers the order and also rules out
    // extra keys.
    EXPECT_STREQ(ProfileKeyList(HINI_USERPROFILE, kApp).Text(), keys.c_str());

    // The copy is taken before the reset; the values compared below can then have come back from
    // the profile alone.
    const SettingsRecord written = Settings;
    SetSettingsDefaults();
    ReadSettings();
    EXPECT_EQ(Settings.AllDrvsOnInit, written.AllDrvsOnInit);
    EXPECT_EQ(Settings.SkipCDDrvs, written.SkipCDDrvs);
    EXPECT_EQ(Settings.SkipNetDrvs, written.SkipNetDrvs);
    EXPECT_EQ(Settings.Editor, written.Editor);
    EXPECT_EQ(Settings.EditorPrefix, written.EditorPrefix);
    EXPECT_EQ(Settings.EditorSuffix, written.EditorSuffix);
    EXPECT_EQ(Settings.EditorPrefixPerFile, written.EditorPrefixPerFile);
    EXPECT_EQ(Settings.EditorSuffixPerFile, written.EditorSuffixPerFile);
    EXPECT_EQ(Settings.EditorMultiFile, written.EditorMultiFile);
    EXPECT_EQ(Settings.DateStyle, written.DateStyle);
    EXPECT_EQ(Settings.ThreadPriority, written.ThreadPriority);
}

TEST_F(SettingsTest, DefaultsWrittenOnTheFirstExit)
{
    WriteSettings();
    EXPECT_EQ(Stored("Editor"), (Bytes{'E', '.', 'E', 'X', 'E', 0}));
    // An empty text is stored as its closing zero, so the key exists with one byte, unlike a
    // missing key, which gives no bytes.
    EXPECT_EQ(Stored("EditorPrefix"), Bytes{0});
    EXPECT_EQ(Stored("EditorSuffix"), Bytes{0});
    EXPECT_EQ(Stored("AllDrvsOnInit"), (Bytes{1, 0}));
    EXPECT_EQ(Stored("ThreadPriority"), (Bytes{1, 0}));
}

TEST_F(SettingsTest, AnEmptiedEditorIsSavedAsOneZeroByteAndComesBackAsTheDefault)
{
    Settings.Editor = "";
    WriteSettings();
    EXPECT_EQ(Stored("Editor"), Bytes{0});
    Settings.Editor = "";
    SetSettingsDefaults();
    ReadSettings();
    EXPECT_STREQ(Settings.Editor.Text(), "E.EXE");
}

TEST_F(SettingsTest, ValuesOfAnotherLengthLeaveTheDefaults)
{
    // DateStyle tells the most here: taking the low half of the stored 1 would give 1, while the
    // default is 0.
    const LONG four = 1;
    const char one = 1;
    Store("DateStyle", &four, sizeof four);
    Store("AllDrvsOnInit", &one, sizeof one);
    Store("ThreadPriority", &four, sizeof four);
    ReadSettings();
    EXPECT_EQ(Settings.DateStyle, 0);
    EXPECT_EQ(Settings.AllDrvsOnInit, 1);
    EXPECT_EQ(Settings.ThreadPriority, 1);
    EXPECT_EQ(SearchPriorityClass, PRTYC_REGULAR);
}

TEST_F(SettingsTest, ThreadPriorityOutOfRangeRunsTheSearchRegular)
{
    const SHORT seven = 7;
    Store("ThreadPriority", &seven, sizeof seven);
    ReadSettings();
    // The record keeps 7 and the fallback applies to the class alone, so a later write can store
    // the same number again.
    EXPECT_EQ(Settings.ThreadPriority, 7) << "kept as stored";
    EXPECT_EQ(SearchPriorityClass, PRTYC_REGULAR);
}

TEST_F(SettingsTest, PriorityClassFollowsTheChoice)
{
    const struct
    {
        SHORT choice;
        ULONG priorityClass;
    } cases[] = {{0, PRTYC_IDLETIME}, {1, PRTYC_REGULAR},  {2, PRTYC_TIMECRITICAL},
                 {3, PRTYC_REGULAR},  {-1, PRTYC_REGULAR}, {7, PRTYC_REGULAR}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.choice);
        // The mapping is checked directly first, then by way of the profile, where each round
        // overwrites the key of the round before.
        EXPECT_EQ(PriorityClassOf(c.choice), c.priorityClass);
        Store("ThreadPriority", &c.choice, sizeof c.choice);
        ReadSettings();
        EXPECT_EQ(SearchPriorityClass, c.priorityClass);
    }
}

TEST_F(SettingsTest, AStringListOfSeveralTextsGivesTheFirst)
{
    // Two texts, AB and C, each closed by a zero; reading stops at the first zero.
    const char list[] = {'A', 'B', 0, 'C', 0};
    Store("EditorPrefix", list, sizeof list);
    ReadSettings();
    EXPECT_STREQ(Settings.EditorPrefix.Text(), "AB");
}

} // namespace
