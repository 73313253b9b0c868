// Extended attributes through DosSetPathInfo and DosQueryPathInfo, checked
// against the user.* extended attributes on disk.
#include "support/FileCallSupport.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{

using filetest::Xattr;

// An FEA2LIST with its entries at multiples of four.
std::vector<unsigned char> Fea2List(const std::vector<std::pair<std::string, std::string>>& eas)
{
    std::vector<unsigned char> bytes(4, 0);
    std::size_t last = 0;
    for (const auto& [name, value] : eas)
    {
        const std::size_t offset = (bytes.size() + 3) / 4 * 4;
        if (last != 0)
        {
            const auto next = static_cast<ULONG>(offset - last);
            std::memcpy(&bytes[last], &next, sizeof next);
        }
        bytes.resize(offset + 8, 0);
        bytes[offset + 5] = static_cast<unsigned char>(name.size());
        const auto cbValue = static_cast<USHORT>(value.size());
        std::memcpy(&bytes[offset + 6], &cbValue, sizeof cbValue);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        bytes.insert(bytes.end(), value.begin(), value.end());
        last = offset;
    }
    const auto cbList = static_cast<ULONG>(bytes.size());
    std::memcpy(bytes.data(), &cbList, sizeof cbList);
    return bytes;
}

std::string AsciiEa(const std::string& text)
{
    std::string value("\xFD\xFF", 2);
    value.push_back(static_cast<char>(text.size() & 0xFF));
    value.push_back(static_cast<char>(text.size() >> 8));
    return value + text;
}

class ExtendedAttributes : public DriveFixture
{
protected:
    APIRET Write(const std::string& dosPath, std::vector<unsigned char> list,
                 ULONG* errorOffset = nullptr)
    {
        EAOP2 operation{};
        operation.fpFEA2List = reinterpret_cast<FEA2LIST*>(list.data());
        operation.oError = 0xFFFF;
        const APIRET rc =
            DosSetPathInfo(dosPath.c_str(), FIL_QUERYEASIZE, &operation, sizeof operation, 0);
        if (errorOffset != nullptr)
        {
            *errorOffset = operation.oError;
        }
        return rc;
    }

    ULONG ListSize(const std::string& dosPath)
    {
        FILESTATUS4 status{};
        EXPECT_EQ(DosQueryPathInfo(dosPath.c_str(), FIL_QUERYEASIZE, &status, sizeof status),
                  NO_ERROR);
        return status.cbList;
    }
};

TEST_F(ExtendedAttributes, AnEaIsTheUserExtendedAttributeOfItsName)
{
    const std::string file = Make("f");
    ASSERT_EQ(Write("T:\\f", Fea2List({{".LONGNAME", AsciiEa("Long name")}, {"IBM.X", "raw"}})),
              NO_ERROR);
    EXPECT_EQ(Xattr(file, "user..LONGNAME"), AsciiEa("Long name"));
    EXPECT_EQ(Xattr(file, "user.IBM.X"), "raw");

    ASSERT_EQ(Write("T:\\f", Fea2List({{"IBM.X", ""}})), NO_ERROR);
    EXPECT_FALSE(Xattr(file, "user.IBM.X").has_value()) << "an empty value removes it";
    EXPECT_EQ(Write("T:\\f", Fea2List({{"IBM.X", ""}})), NO_ERROR) << "already gone";
}

TEST_F(ExtendedAttributes, ListSizesCountAsAFullEaListWould)
{
    const std::string file = Make("f");
    EXPECT_EQ(ListSize("T:\\f"), 4u) << "no EAs";
    filetest::SetXattr(file, "user.DOSATTRIB", std::string("0x20", 5));
    EXPECT_EQ(ListSize("T:\\f"), 4u) << "the attribute store is no EA";

    // 8 + 9 + 1 + 13 = 31, rounded to 32; 8 + 1 + 1 + 2 = 12.
    ASSERT_EQ(Write("T:\\f", Fea2List({{".LONGNAME", AsciiEa("Long name")}, {"A", "xy"}})),
              NO_ERROR);
    EXPECT_EQ(ListSize("T:\\f"), 4u + 32u + 12u);

    FILESTATUS4 status{};
    ASSERT_EQ(DosQueryPathInfo("T:\\f", FIL_QUERYEASIZE, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.attrFile, FILE_ARCHIVED);
    EXPECT_EQ(status.cbFile, 1u);
}

TEST_F(ExtendedAttributes, ABadListWritesNothing)
{
    const std::string file = Make("f");
    auto list = Fea2List({{"GOOD", "1"}, {"ALSO", "2"}});
    const ULONG shortened = static_cast<ULONG>(list.size() - 1);
    std::memcpy(list.data(), &shortened, sizeof shortened);
    ULONG errorOffset = 0;
    EXPECT_EQ(Write("T:\\f", list, &errorOffset), ERROR_EA_LIST_INCONSISTENT);
    EXPECT_EQ(errorOffset, 20u) << "the second entry: 4 + 14 rounded up";
    EXPECT_FALSE(Xattr(file, "user.GOOD").has_value());

    EXPECT_EQ(Write("T:\\f", Fea2List({{"GOOD", "1"}, {"BAD/NAME", "2"}}), &errorOffset),
              ERROR_INVALID_EA_NAME);
    EXPECT_EQ(errorOffset, 20u);
    EXPECT_FALSE(Xattr(file, "user.GOOD").has_value());

    EXPECT_EQ(Write("T:\\f", Fea2List({{"DOSATTRIB", "0x7"}})), ERROR_INVALID_EA_NAME)
        << "the attribute store is not an EA to overwrite";
    EXPECT_FALSE(Xattr(file, "user.DOSATTRIB").has_value());
}

TEST_F(ExtendedAttributes, BadRequestsGetTheirErrors)
{
    Make("f");
    EAOP2 operation{};
    EXPECT_EQ(DosSetPathInfo("T:\\f", FIL_QUERYEASIZE, &operation, sizeof operation, 0),
              ERROR_INVALID_PARAMETER)
        << "no list";
    auto list = Fea2List({{"A", "1"}});
    operation.fpFEA2List = reinterpret_cast<FEA2LIST*>(list.data());
    EXPECT_EQ(DosSetPathInfo("T:\\f", FIL_QUERYEASIZE, &operation, sizeof operation - 1, 0),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosSetPathInfo("T:\\missing", FIL_QUERYEASIZE, &operation, sizeof operation, 0),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(ExtendedAttributes, EasAreReadBackByName)
{
    const std::string file = Make("f");
    ASSERT_EQ(Write("T:\\f", Fea2List({{".LONGNAME", AsciiEa("abc")}})), NO_ERROR);

    // A GEA2LIST of ".LONGNAME" and ".TYPE".
    std::vector<unsigned char> names(4, 0);
    for (const std::string name : {".LONGNAME", ".TYPE"})
    {
        const std::size_t offset = (names.size() + 3) / 4 * 4;
        if (names.size() > 4)
        {
            const ULONG next = static_cast<ULONG>(offset - 4);
            std::memcpy(&names[4], &next, sizeof next);
        }
        names.resize(offset + 5, 0);
        names[offset + 4] = static_cast<unsigned char>(name.size());
        names.insert(names.end(), name.begin(), name.end());
        names.push_back(0);
    }
    const ULONG cbNames = static_cast<ULONG>(names.size());
    std::memcpy(names.data(), &cbNames, sizeof cbNames);

    std::vector<unsigned char> out(256, 0xEE);
    ULONG capacity = static_cast<ULONG>(out.size());
    std::memcpy(out.data(), &capacity, sizeof capacity);
    EAOP2 operation{};
    operation.fpGEA2List = reinterpret_cast<GEA2LIST*>(names.data());
    operation.fpFEA2List = reinterpret_cast<FEA2LIST*>(out.data());
    ASSERT_EQ(DosQueryPathInfo("T:\\f", FIL_QUERYEASFROMLIST, &operation, sizeof operation),
              NO_ERROR);
    ULONG cbList = 0;
    std::memcpy(&cbList, out.data(), sizeof cbList);
    EXPECT_EQ(cbList, 4u + 28u + 14u) << "7 + 9 + 1 + 8 rounded, then 8 + 5 + 1";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[4 + 8])), ".LONGNAME");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[4 + 8 + 10]), 7), AsciiEa("abc"));
    ULONG next = 0;
    std::memcpy(&next, &out[4], sizeof next);
    EXPECT_EQ(next, 28u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[32 + 8])), ".TYPE");
    EXPECT_EQ(out[32 + 6], 0) << "an EA the file does not have has no value";

    capacity = 20;
    std::memcpy(out.data(), &capacity, sizeof capacity);
    EXPECT_EQ(DosQueryPathInfo("T:\\f", FIL_QUERYEASFROMLIST, &operation, sizeof operation),
              ERROR_BUFFER_OVERFLOW);
}

TEST_F(ExtendedAttributes, WithoutExtendedAttributesThereAreNone)
{
    Make("ram/");
    filetest::ScopedMount ramfs("none", Native("ram"), "ramfs", 0);
    if (!ramfs.Mounted())
    {
        GTEST_SKIP() << "cannot mount a ramfs (no extended attributes) here: " << ramfs.Error();
    }
    Make("ram/one");
    Make("ram/two");
    EXPECT_EQ(Write("T:\\ram\\one", Fea2List({{".LONGNAME", AsciiEa("x")}})),
              ERROR_EAS_NOT_SUPPORTED);
    EXPECT_EQ(ListSize("T:\\ram\\one"), 4u);
    EXPECT_EQ(Write("T:\\ram\\two", Fea2List({{".LONGNAME", AsciiEa("x")}})),
              ERROR_EAS_NOT_SUPPORTED)
        << "known for the whole file system";
    EXPECT_EQ(ListSize("T:\\ram\\two"), 4u);
}

TEST_F(ExtendedAttributes, LinksAndSpecialFilesTakeNone)
{
    Make("target");
    ASSERT_EQ(symlink("target", Native("link").c_str()), 0);
    ASSERT_EQ(mkfifo(Native("fifo").c_str(), 0644), 0);
    EXPECT_EQ(Write("T:\\link", Fea2List({{"A", "1"}})), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Xattr(Native("target"), "user.A").has_value()) << "the link is not followed";
    EXPECT_EQ(Write("T:\\fifo", Fea2List({{"A", "1"}})), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ListSize("T:\\link"), 4u);
}

} // namespace
