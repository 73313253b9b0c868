// FEA2LISTs checked against their cbList, and EA names.
#include "dos/ExtendedAttributes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A list built byte by byte; each entry is placed at a multiple of four.
class ListBuilder
{
public:
    ListBuilder() : bytes_(4, 0) {}

    ListBuilder& Add(const std::string& name, const std::string& value)
    {
        const std::size_t offset = (bytes_.size() + 3) / 4 * 4;
        if (last_ != 0)
        {
            PutUlong(last_, static_cast<ULONG>(offset - last_));
        }
        bytes_.resize(offset + 8, 0);
        bytes_[offset + 5] = static_cast<unsigned char>(name.size());
        const auto cbValue = static_cast<USHORT>(value.size());
        std::memcpy(&bytes_[offset + 6], &cbValue, sizeof cbValue);
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        bytes_.push_back(0);
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        last_ = offset;
        return *this;
    }

    std::vector<unsigned char> Build(long adjustCbList = 0) const
    {
        std::vector<unsigned char> out = bytes_;
        const auto cbList = static_cast<ULONG>(static_cast<long>(out.size()) + adjustCbList);
        std::memcpy(out.data(), &cbList, sizeof cbList);
        out.resize(out.size() + 64, 0xEE); // what lies beyond must not be read as the list
        return out;
    }

    void PutUlong(std::size_t at, ULONG value) { std::memcpy(&bytes_[at], &value, sizeof value); }
    std::vector<unsigned char>& Raw() { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
    std::size_t last_ = 0;
};

APIRET Parse(const std::vector<unsigned char>& bytes, std::vector<dosfs::EaEntry>& entries,
             ULONG& errorOffset)
{
    return dosfs::ParseFea2List(reinterpret_cast<const FEA2LIST*>(bytes.data()), entries,
                                errorOffset);
}

TEST(ParseFea2List, ReadsEveryEntry)
{
    const std::string value("\xFD\xFF\x02\x00hi", 6);
    const auto bytes = ListBuilder().Add(".LONGNAME", value).Add("X", "").Build();
    std::vector<dosfs::EaEntry> entries;
    ULONG errorOffset = 99;
    ASSERT_EQ(Parse(bytes, entries, errorOffset), NO_ERROR);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, ".LONGNAME");
    EXPECT_EQ(entries[0].value, value);
    EXPECT_EQ(entries[0].offset, 4u);
    EXPECT_EQ(entries[1].name, "X");
    EXPECT_TRUE(entries[1].value.empty());
    EXPECT_EQ(errorOffset, 0u);
}

TEST(ParseFea2List, TakesAListWithoutEntries)
{
    const auto bytes = ListBuilder().Build();
    std::vector<dosfs::EaEntry> entries;
    ULONG errorOffset = 0;
    EXPECT_EQ(Parse(bytes, entries, errorOffset), NO_ERROR);
    EXPECT_TRUE(entries.empty());
}

TEST(ParseFea2List, RefusesANullList)
{
    std::vector<dosfs::EaEntry> entries;
    ULONG errorOffset = 0;
    EXPECT_EQ(dosfs::ParseFea2List(nullptr, entries, errorOffset), ERROR_INVALID_PARAMETER);
}

struct BadList
{
    const char* what;
    std::vector<unsigned char> bytes;
    ULONG errorOffset;
};

std::vector<BadList> BadLists()
{
    std::vector<BadList> lists;
    lists.push_back({"cbList below its own size", ListBuilder().Build(-1), 0});
    lists.push_back({"entry cut by cbList", ListBuilder().Add("NAME", "value").Build(-1), 4});
    lists.push_back({"fixed part cut by cbList", ListBuilder().Add("N", "v").Build(-10), 4});
    {
        ListBuilder builder;
        builder.Add("NAME", "v");
        builder.Raw()[4 + 8 + 4] = 'x'; // the name's zero byte
        lists.push_back({"name without its zero byte", builder.Build(), 4});
    }
    {
        ListBuilder builder;
        builder.Add("A", "1").Add("B", "2");
        builder.PutUlong(4, 4); // the second entry inside the first
        lists.push_back({"overlapping entries", builder.Build(), 4});
    }
    {
        ListBuilder builder;
        builder.Add("A", "1");
        builder.PutUlong(4, 400);
        lists.push_back({"next entry beyond the list", builder.Build(), 4});
    }
    return lists;
}

TEST(ParseFea2List, RefusesInconsistentLists)
{
    for (const BadList& list : BadLists())
    {
        std::vector<dosfs::EaEntry> entries;
        ULONG errorOffset = 77;
        EXPECT_EQ(Parse(list.bytes, entries, errorOffset), ERROR_EA_LIST_INCONSISTENT) << list.what;
        EXPECT_EQ(errorOffset, list.errorOffset) << list.what;
    }
}

TEST(EaNames, ValidAndInvalid)
{
    struct Case
    {
        std::string name;
        bool valid;
    };
    const Case cases[] = {{".LONGNAME", true},
                          {".TYPE", true},
                          {"IBM.Settings", true},
                          {"\xC3\xBC"
                           "ber",
                           true},
                          {std::string(250, 'N'), true},
                          {std::string(251, 'N'), false},
                          {"", false},
                          {"A/B", false},
                          {"A\\B", false},
                          {"A:B", false},
                          {"A*", false},
                          {"A?", false},
                          {"\"A\"", false},
                          {"<A>", false},
                          {"A|B", false},
                          {"TAB\tNAME", false},
                          {"DOSATTRIB", false},
                          {"dosattrib", false},
                          {"cifs.dosattrib", false},
                          {"SAMBA_PAI", false},
                          {"DosStream.foo:$DATA", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(dosfs::IsValidEaName(c.name), c.valid) << c.name;
    }
}

TEST(EaNames, PrivateExtendedAttributesAreNoEas)
{
    EXPECT_TRUE(dosfs::IsPrivateXattr("user.DOSATTRIB"));
    EXPECT_TRUE(dosfs::IsPrivateXattr("user.cifs.creationtime"));
    EXPECT_TRUE(dosfs::IsPrivateXattr("user.SAMBA_STREAMS"));
    EXPECT_FALSE(dosfs::IsPrivateXattr("user..LONGNAME"));
    EXPECT_FALSE(dosfs::IsPrivateXattr("user.DOSATTRIBUTES"));
}

} // namespace
