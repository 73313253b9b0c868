#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <string_view>

namespace
{

struct Case
{
    std::string_view text;
    bool valid;
};

TEST(IsValidUtf8, AcceptsWellFormedTextOnly)
{
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         true},                      // two-byte characters
        {"\xE2\x82\xAC", true},      // the euro sign
        {"\xF0\x9F\x94\x8D", true},  // a four-byte character
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last code point
        {"\x80", false},             // a stray continuation byte
        {"\xC3", false},             // cut short
        {"\xE2\x82", false},         // cut short
        {"\xC0\xAF", false},         // an overlong '/'
        {"\xE0\x80\xAF", false},     // an overlong '/'
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xFF", false},             // never in UTF-8
        {"ok\xC3\x28", false},       // a lead byte without its continuation
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(std::string(c.text));
    }
}

} // namespace
