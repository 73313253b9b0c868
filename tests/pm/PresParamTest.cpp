// Presentation parameters: own values, inheritance through owners, colour
// indexes and the change notifications.
#include "PmThread.h"
#include "testing/MessageTrace.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;

// Exercises window presentation parameters on real windows: setting, querying into a limited
// buffer, lookup along the owner chain, turning colour indexes into RGB, change messages and the
// creation block. Tests make windows through Make, which records each handle in made_ for
// TearDown, and store LONG values through SetLong. A test that calls WinCreateWindow itself pushes
// the handle to made_, so cleanup covers it too. The last test, in the second namespace, reads
// back the same byte layout that the creation-block test builds by hand.
class PresParamTest : public PmFixture
{
protected:
    void TearDown() override
    {
        // Newest first: an owner is made before the windows it owns, so the owned ones go before
        // their owner. All of them go before the base fixture is torn down.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        {
            WinDestroyWindow(*it);
        }
        PmFixture::TearDown();
    }

    // The parent is the desktop for each window made here, so the owner argument alone links two
    // of them into a chain. With 0 the window has no owner and nothing to inherit from.
    HWND Make(HWND owner = 0)
    {
        const HWND hwnd = WinCreateWindow(HWND_DESKTOP, pmtest::kEchoClass, "", 0, 0, 0, 1, 1,
                                          owner, HWND_TOP, 0, nullptr, nullptr);
        made_.push_back(hwnd);
        return hwnd;
    }

    static BOOL SetLong(HWND hwnd, ULONG id, LONG value)
    {
        return WinSetPresParam(hwnd, id, sizeof value, &value);
    }

    std::vector<HWND> made_;
};

TEST_F(PresParamTest, OwnValueComesBackAndIsCutToTheBuffer)
{
    const HWND hwnd = Make();
    // Seven characters and the terminating null: 8 bytes are stored, and a query with room enough
    // answers that same 8.
    const char font[] = "10.Helv";
    ASSERT_TRUE(WinSetPresParam(hwnd, PP_FONTNAMESIZE, sizeof font, font));
    char buffer[32] = {};
    ULONG id = 0;
    EXPECT_EQ(WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &id, sizeof buffer, buffer, 0),
              sizeof font);
    EXPECT_EQ(id, PP_FONTNAMESIZE);
    EXPECT_STREQ(buffer, "10.Helv");
    // Three of the eight bytes fit. The query answers the count it copied, not the full length,
    // and adds no null, so the string below is built with an explicit length.
    char small[3] = {};
    EXPECT_EQ(WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof small, small, 0), 3u);
    EXPECT_EQ(std::string(small, 3), "10.");
    EXPECT_EQ(WinQueryPresParam(hwnd, PP_BORDERCOLOR, 0, nullptr, sizeof buffer, buffer, 0), 0u);
}

TEST_F(PresParamTest, ValuesInheritThroughTheOwnerChainUnlessRefused)
{
    const HWND root = Make();
    const HWND middle = Make(root);
    const HWND leaf = Make(middle);
    ASSERT_TRUE(SetLong(root, PP_BACKGROUNDCOLOR, 0x112233));
    LONG value = 0;
    ULONG id = 0;
    // Two ids are asked for at once, and id reports which one was found. The leaf and the middle
    // window hold neither, so the search climbs two owners to the root.
    EXPECT_EQ(WinQueryPresParam(leaf, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &id,
                                sizeof value, &value, 0),
              sizeof value);
    EXPECT_EQ(value, 0x112233);
    EXPECT_EQ(id, PP_BACKGROUNDCOLOR);
    // This flag ends the search at the leaf itself, so the root's value is out of reach and the
    // length is 0.
    EXPECT_EQ(WinQueryPresParam(leaf, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof value, &value,
                                QPF_NOINHERIT),
              0u);

    // The nearer window wins, whichever of the two ids it has.
    ASSERT_TRUE(SetLong(middle, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND));
    // The middle window holds only the index and the root only the RGB value, so distance decides
    // before the order of the ids in the call. The flag marks the second id as an index: the value
    // comes back as RGB while id still names the index.
    EXPECT_EQ(WinQueryPresParam(leaf, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &id,
                                sizeof value, &value, QPF_ID2COLORINDEX),
              sizeof value);
    EXPECT_EQ(id, PP_BACKGROUNDCOLORINDEX);
    EXPECT_EQ(value, WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
    // Without the flag the index comes back as it is.
    EXPECT_EQ(WinQueryPresParam(leaf, PP_BACKGROUNDCOLORINDEX, 0, nullptr, sizeof value, &value, 0),
              sizeof value);
    EXPECT_EQ(value, SYSCLR_DIALOGBACKGROUND);

    // The second removal answers FALSE because nothing is left to remove. With the middle window
    // empty again, the query falls through to the root's 0x112233.
    ASSERT_TRUE(WinRemovePresParam(middle, PP_BACKGROUNDCOLORINDEX));
    EXPECT_FALSE(WinRemovePresParam(middle, PP_BACKGROUNDCOLORINDEX));
    EXPECT_EQ(WinQueryPresParam(leaf, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &id,
                                sizeof value, &value, QPF_ID2COLORINDEX),
              sizeof value);
    EXPECT_EQ(value, 0x112233);
}

TEST_F(PresParamTest, ColourIndexesBecomeRgb)
{
    const HWND hwnd = Make();
    struct Case
    {
        LONG index;
        LONG rgb;
    };
    const Case cases[] = {
        {CLR_BLACK, RGB_BLACK},
        {CLR_WHITE, RGB_WHITE},
        {SYSCLR_WINDOWTEXT, WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0)},
        {-1000, -1000}, // no colour: as it is
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SetLong(hwnd, PP_FOREGROUNDCOLORINDEX, c.index));
        LONG value = 0;
        // The index id stands first in this call, so the flag for the first id converts it; the
        // inheritance test has it second and uses the other flag.
        ASSERT_EQ(WinQueryPresParam(hwnd, PP_FOREGROUNDCOLORINDEX, 0, nullptr, sizeof value, &value,
                                    QPF_ID1COLORINDEX),
                  sizeof value);
        EXPECT_EQ(value, c.rgb) << c.index;
    }
}

TEST_F(PresParamTest, ChangeReachesTheWindowAndThoseThatInherit)
{
    const HWND root = Make();
    const HWND heir = Make(root);
    // Owned by the root but with a colour of its own, so the root's change does not alter what it
    // sees and it must get no message. The stranger has no owner and must get none either.
    const HWND ownValue = Make(root);
    const HWND stranger = Make();
    ASSERT_TRUE(SetLong(ownValue, PP_FOREGROUNDCOLOR, 1));
    // Started only after the window with its own value is set up, or that window's own change
    // message would be in the trace.
    tracetest::Recording recording;
    ASSERT_TRUE(SetLong(root, PP_FOREGROUNDCOLOR, 2));
    const auto steps = tracetest::Only(recording.Take(), {WM_PRESPARAMCHANGED});
    const std::vector<tracetest::Step> expected{
        {Kind::Sent, root, WM_PRESPARAMCHANGED},
        {Kind::Sent, heir, WM_PRESPARAMCHANGED},
    };
    EXPECT_TRUE(tracetest::Matches(steps, expected));
    // Without a recorded step, the index on the next line would be out of bounds.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0].mp1, MPFROMLONG(PP_FOREGROUNDCOLOR));
    EXPECT_NE(stranger, 0u);
}

TEST_F(PresParamTest, CreationBlockSetsTheValues)
{
    // A byte count, then id, length and value for each entry.
    std::vector<BYTE> block(4);
    // Appends one entry without padding, so a later entry may start at an odd offset: the font
    // entry takes 4 + 4 + 7 = 15 bytes, and the colour entry then starts at byte 19.
    auto add = [&](ULONG id, const void* value, ULONG length)
    {
        const auto* bytes = static_cast<const BYTE*>(value);
        block.insert(block.end(), reinterpret_cast<const BYTE*>(&id),
                     reinterpret_cast<const BYTE*>(&id) + 4);
        block.insert(block.end(), reinterpret_cast<const BYTE*>(&length),
                     reinterpret_cast<const BYTE*>(&length) + 4);
        block.insert(block.end(), bytes, bytes + length);
    };
    const char font[] = "9.Helv";
    const LONG color = 0x445566;
    add(PP_FONTNAMESIZE, font, sizeof font);
    add(PP_BACKGROUNDCOLOR, &color, sizeof color);
    // The count leaves out its own 4 bytes: 15 for the font entry and 12 for the colour make 27 in
    // a block of 31. It can be written only after the last entry is added.
    const ULONG count = static_cast<ULONG>(block.size() - 4);
    std::memcpy(block.data(), &count, 4);

    const HWND hwnd = WinCreateWindow(HWND_DESKTOP, pmtest::kEchoClass, "", 0, 0, 0, 1, 1, 0,
                                      HWND_TOP, 0, nullptr, block.data());
    ASSERT_NE(hwnd, 0u);
    made_.push_back(hwnd);
    char buffer[16] = {};
    EXPECT_EQ(WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof buffer, buffer, 0),
              sizeof font);
    EXPECT_STREQ(buffer, font);
    LONG value = 0;
    EXPECT_EQ(WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof value, &value, 0),
              sizeof value);
    EXPECT_EQ(value, color);
}

TEST_F(PresParamTest, BadArgumentsFail)
{
    const HWND hwnd = Make();
    LONG value = 0;
    EXPECT_FALSE(WinSetPresParam(0xDEAD, PP_FOREGROUNDCOLOR, sizeof value, &value));
    EXPECT_FALSE(WinSetPresParam(hwnd, PP_FOREGROUNDCOLOR, 4, nullptr));
    EXPECT_EQ(WinQueryPresParam(0xDEAD, PP_FOREGROUNDCOLOR, 0, nullptr, 4, &value, 0), 0u);
    EXPECT_EQ(WinQueryPresParam(hwnd, PP_FOREGROUNDCOLOR, 0, nullptr, 4, nullptr, 0), 0u);
    // A flag bit that the query refuses. This must stay the last call before WinGetLastError,
    // which reports the error of the latest failure.
    EXPECT_EQ(WinQueryPresParam(hwnd, PP_FOREGROUNDCOLOR, 0, nullptr, 4, &value, 0x100), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_FLAG);
}

} // namespace

namespace
{

// WM_QUERYWINDOWPARAMS hands out the window's own values as the block that
// WinCreateWindow takes, so they can be stored and given to a new window.
TEST_F(PresParamTest, WindowParamsCarryTheOwnValuesAsACreationBlock)
{
    const HWND owner = Make();
    ASSERT_TRUE(SetLong(owner, PP_BORDERCOLOR, 0x123456)); // inherited: not the window's own
    const HWND hwnd = Make(owner);
    const char font[] = "9.Helv";
    ASSERT_TRUE(WinSetPresParam(hwnd, PP_FONTNAMESIZE, sizeof font, font));
    ASSERT_TRUE(SetLong(hwnd, PP_BACKGROUNDCOLOR, 0x00FF00));

    // The first pass asks for the size alone, so no buffer is given; the answer comes back in
    // cbPresParams.
    WNDPARAMS params{};
    params.fsStatus = WPM_CBPRESPARAMS;
    ASSERT_TRUE(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr));
    // 4 bytes of count, then 8 of id and length before each value: 4 + 15 + 12 = 31. The owner's
    // border colour would add another 12 if inherited values were counted.
    const ULONG whole = 4 + (8 + sizeof font) + (8 + sizeof(LONG));
    EXPECT_EQ(params.cbPresParams, whole);

    std::vector<BYTE> block(whole);
    params = {};
    params.fsStatus = WPM_PRESPARAMS;
    // On the way in this is the room in the buffer, on return the number of bytes written.
    params.cbPresParams = whole;
    params.pPresParams = block.data();
    ASSERT_TRUE(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr));
    EXPECT_EQ(params.cbPresParams, whole);
    // The copy has no owner, so what it answers below can only have come from the block.
    const HWND copy = WinCreateWindow(HWND_DESKTOP, pmtest::kEchoClass, "", 0, 0, 0, 1, 1, 0,
                                      HWND_TOP, 0, nullptr, block.data());
    made_.push_back(copy);
    char buffer[16] = {};
    EXPECT_EQ(
        WinQueryPresParam(copy, PP_FONTNAMESIZE, 0, nullptr, sizeof buffer, buffer, QPF_NOINHERIT),
        sizeof font);
    EXPECT_STREQ(buffer, font);
    LONG rgb = 0;
    EXPECT_EQ(WinQueryPresParam(copy, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof rgb, &rgb, 0),
              sizeof rgb);
    EXPECT_EQ(rgb, 0x00FF00);
    EXPECT_EQ(WinQueryPresParam(copy, PP_BORDERCOLOR, 0, nullptr, sizeof rgb, &rgb, 0), 0u);

    // A buffer too small for the second entry holds the first one only.
    params = {};
    params.fsStatus = WPM_PRESPARAMS;
    // One byte short, 30 instead of 31: the colour entry is left out whole rather than cut, the
    // message still answers TRUE, and 4 + 15 = 19 bytes are reported.
    params.cbPresParams = whole - 1;
    params.pPresParams = block.data();
    ASSERT_TRUE(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr));
    EXPECT_EQ(params.cbPresParams, 4 + 8 + sizeof font);
}

} // namespace
