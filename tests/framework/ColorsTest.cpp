// The framework's colours: a colour from presentation parameters or a
// default, the dialog background and presentation-parameter blocks.
#include "framework/Colors.h"

#include "FrameworkFixture.h"
#include "pm/Paint.h"

#include <cstring>
#include <vector>

namespace
{

class ColorsTest : public fwtest::FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        top_ = WinCreateWindow(HWND_DESKTOP, fwtest::kRecorderClass, "", WS_VISIBLE, 0, 0, 60, 40,
                               0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(top_, 0u);
        child_ = WinCreateWindow(top_, fwtest::kRecorderClass, "", WS_VISIBLE, 10, 10, 20, 10, top_,
                                 HWND_TOP, 2, nullptr, nullptr);
        ASSERT_NE(child_, 0u);
    }
    void TearDown() override
    {
        WinDestroyWindow(top_);
        FrameworkFixture::TearDown();
    }

    HWND top_ = 0;
    HWND child_ = 0;
};

LONG SysColor(LONG index)
{
    return WinQuerySysColor(HWND_DESKTOP, index, 0);
}

void SetColor(HWND hwnd, ULONG id, LONG value)
{
    WinSetPresParam(hwnd, id, sizeof(value), &value);
}

struct ColorCase
{
    const char* what;
    bool onOwner; // the value is set on the owner instead of the window
    ULONG setId;  // 0: nothing is set
    LONG setValue;
    LONG defaultColor;
    LONG expected; // kSystem: the system colour expectedIndex
    LONG expectedIndex;
};

constexpr LONG kSystem = -1;

std::string CaseName(const ::testing::TestParamInfo<ColorCase>& param)
{
    std::string name;
    for (const char* p = param.param.what; *p != '\0'; ++p)
    {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

class QueryColorTest : public ColorsTest, public ::testing::WithParamInterface<ColorCase>
{
};

TEST_P(QueryColorTest, AnswersThePresentationParameterOrTheDefault)
{
    const ColorCase c = GetParam();
    if (c.setId != 0)
    {
        SetColor(c.onOwner ? top_ : child_, c.setId, c.setValue);
    }
    const LONG expected = c.expected == kSystem ? SysColor(c.expectedIndex) : c.expected;
    EXPECT_EQ(QueryColor(child_, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, c.defaultColor),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryColorTest,
    ::testing::Values(ColorCase{"nothing set: the system colour", false, 0, 0,
                                SYSCLR_DIALOGBACKGROUND, kSystem, SYSCLR_DIALOGBACKGROUND},
                      ColorCase{"an RGB value of its own", false, PP_BACKGROUNDCOLOR, 0x123456,
                                SYSCLR_DIALOGBACKGROUND, 0x123456, 0},
                      ColorCase{"a colour index as RGB", false, PP_BACKGROUNDCOLORINDEX,
                                SYSCLR_HILITEBACKGROUND, SYSCLR_DIALOGBACKGROUND, kSystem,
                                SYSCLR_HILITEBACKGROUND},
                      ColorCase{"the owner's value", true, PP_BACKGROUNDCOLOR, 0xABCDEF,
                                SYSCLR_DIALOGBACKGROUND, 0xABCDEF, 0},
                      ColorCase{"a colour table index", false, 0, 0, CLR_RED, 0xFF0000, 0},
                      ColorCase{"white", false, 0, 0, CLR_WHITE, 0xFFFFFF, 0},
                      ColorCase{"an RGB default stays", false, 0, 0, 0x00FF8040, 0x00FF8040, 0}),
    CaseName);

TEST_F(ColorsTest, FillBackgroundPaintsTheWindowInItsBackground)
{
    const LONG yellow = 0xFFE080;
    SetColor(child_, PP_BACKGROUNDCOLOR, yellow);
    for (HWND hwnd : {top_, child_})
    {
        const HPS hps = WinGetPS(hwnd);
        FillBackground(hwnd, hps);
        WinReleasePS(hps);
    }
    const ULONG dialog = 0xFF000000u | ULONG(SysColor(SYSCLR_DIALOGBACKGROUND));
    EXPECT_EQ(pm::BackingPixel(top_, 2, 2), dialog);
    EXPECT_EQ(pm::BackingPixel(top_, 50, 30), dialog);
    EXPECT_EQ(pm::BackingPixel(top_, 10, 10), 0xFF000000u | ULONG(yellow));
    EXPECT_EQ(pm::BackingPixel(top_, 29, 19), 0xFF000000u | ULONG(yellow));
    EXPECT_EQ(pm::BackingPixel(top_, 30, 20), dialog);
}

// A block as a creation structure holds it.
class PresParamBlock
{
public:
    PresParamBlock& Add(ULONG id, const void* value, ULONG length)
    {
        Append(&id, sizeof(id));
        Append(&length, sizeof(length));
        Append(value, length);
        return *this;
    }
    PresParamBlock& Text(ULONG id, const char* text)
    {
        return Add(id, text, ULONG(std::strlen(text) + 1));
    }
    PresParamBlock& Color(ULONG id, LONG value) { return Add(id, &value, sizeof(value)); }
    // The block with a byte count of its own choosing.
    std::vector<BYTE> Bytes(ULONG count) const
    {
        std::vector<BYTE> bytes(sizeof(count));
        std::memcpy(bytes.data(), &count, sizeof(count));
        bytes.insert(bytes.end(), entries_.begin(), entries_.end());
        return bytes;
    }
    std::vector<BYTE> Bytes() const { return Bytes(ULONG(entries_.size())); }
    ULONG Size() const { return ULONG(entries_.size()); }

private:
    void Append(const void* data, std::size_t length)
    {
        const auto* bytes = static_cast<const BYTE*>(data);
        entries_.insert(entries_.end(), bytes, bytes + length);
    }
    std::vector<BYTE> entries_;
};

std::string FontOf(HWND hwnd)
{
    char font[64] = {};
    WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof(font), font, QPF_NOINHERIT);
    return font;
}

LONG OwnColor(HWND hwnd, ULONG id)
{
    LONG value = -1;
    return WinQueryPresParam(hwnd, id, 0, nullptr, sizeof(value), &value, QPF_NOINHERIT) != 0
               ? value
               : -1;
}

TEST_F(ColorsTest, ApplyPresParamsSetsEveryEntry)
{
    PresParamBlock block;
    block.Text(PP_FONTNAMESIZE, "10.Helv").Color(PP_FOREGROUNDCOLOR, 0x204060);
    const std::vector<BYTE> bytes = block.Bytes();
    ApplyPresParams(child_, bytes.data());
    EXPECT_EQ(FontOf(child_), "10.Helv");
    EXPECT_EQ(OwnColor(child_, PP_FOREGROUNDCOLOR), 0x204060);
    EXPECT_EQ(OwnColor(top_, PP_FOREGROUNDCOLOR), -1);
}

TEST_F(ColorsTest, ApplyPresParamsStopsAtAnEntryPastTheByteCount)
{
    PresParamBlock block;
    block.Color(PP_FOREGROUNDCOLOR, 0x204060).Text(PP_FONTNAMESIZE, "10.Helv");
    // The count ends inside the second entry's value.
    const std::vector<BYTE> bytes = block.Bytes(block.Size() - 2);
    ApplyPresParams(child_, bytes.data());
    EXPECT_EQ(OwnColor(child_, PP_FOREGROUNDCOLOR), 0x204060);
    EXPECT_EQ(FontOf(child_), "");
    // No block, and an empty one, change nothing.
    ApplyPresParams(child_, nullptr);
    const std::vector<BYTE> empty = PresParamBlock().Bytes();
    ApplyPresParams(top_, empty.data());
    EXPECT_EQ(FontOf(top_), "");
}

} // namespace
