// Help libraries read from arbitrary bytes and their panels looked up, also
// as a file that the help manager finds on HELP, and the same bytes read as a
// help table and a help subtable of the resources. The input is the contents
// of the file or resource.
#include "Checks.h"
#include "hm/HelpManager.h"
#include "platform/codepage.h"
#include "platform/msgfmt.h"
#include "platform/resfmt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{

using fuzzcheck::LiesWithin;
using fuzzcheck::Require;

void CheckText(std::string_view text, res::Bytes bytes)
{
    Require(LiesWithin(text, bytes));
    Require(IsValidUtf8(text));
}

void CheckLibrary(const res::HelpLibrary& library, res::Bytes bytes)
{
    CheckText(library.Title(), bytes);
    std::set<USHORT> ids;
    USHORT previous = 0;
    for (const res::HelpPanel& panel : library.Panels())
    {
        Require(panel.id >= res::kFirstHelpPanel && panel.id > previous);
        previous = panel.id;
        ids.insert(panel.id);
        CheckText(panel.title, bytes);
        CheckText(panel.text, bytes);
        const std::optional<res::HelpPanel> found = library.Find(panel.id);
        Require(found && found->id == panel.id && found->title.data() == panel.title.data() &&
                found->title.size() == panel.title.size() &&
                found->text.data() == panel.text.data() && found->text.size() == panel.text.size());
    }
    // The ids beside each panel's, and the ends of the range, only when listed.
    std::vector<USHORT> asked = {0, 1, 65535};
    for (USHORT id : ids)
    {
        asked.push_back(USHORT(id - 1));
        asked.push_back(USHORT(id + 1));
    }
    for (USHORT id : asked)
    {
        const std::optional<res::HelpPanel> found = library.Find(id);
        Require(found.has_value() == ids.contains(id));
        Require(!found || found->id == id);
    }
}

// A table's entries end with a zero word: none of them starts with one, and
// they come from within the bytes.
void CheckHelpTables(res::Bytes bytes)
{
    if (const auto entries = res::ParseHelpTable(bytes))
    {
        Require(entries->size() * 8 + 2 <= bytes.size());
        for (const res::HelpTableEntry& entry : *entries)
        {
            Require(entry.window != 0);
        }
    }
    if (const auto entries = res::ParseHelpSubtable(bytes))
    {
        Require(entries->size() * 4 + 4 <= bytes.size());
        for (const res::HelpSubtableEntry& entry : *entries)
        {
            Require(entry.control != 0);
        }
    }
}

// An empty directory of its own that HELP names, made on first use and
// removed at exit.
const std::filesystem::path* MakeHelpDirectory()
{
    std::string made = (std::filesystem::temp_directory_path() / "help-fuzz-XXXXXX").string();
    Require(mkdtemp(made.data()) != nullptr);
    Require(setenv("HELP", made.c_str(), 1) == 0);
    return new std::filesystem::path(made);
}

const std::filesystem::path& HelpDirectory()
{
    static const std::filesystem::path* const directory = MakeHelpDirectory();
    static const bool removedAtExit =
        std::atexit([] { std::filesystem::remove_all(*directory); }) == 0;
    Require(removedAtExit);
    return *directory;
}

// The bytes as a library file, looked up by its name in another case, once
// and twice over; it loads exactly when the bytes parse.
void CheckLoadedFromFile(res::Bytes bytes, bool parses)
{
    const std::filesystem::path file = HelpDirectory() / "fuzz.hlp";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    for (const std::size_t count : {1, 2})
    {
        const auto libraries = hm::LoadLibraries(count == 1 ? "FUZZ.HLP" : " FUZZ.HLP\tfuzz.hlp ");
        Require(libraries.size() == (parses ? count : 0));
        for (const auto& library : libraries)
        {
            Require(library->library.has_value());
            Require(std::equal(library->bytes.begin(), library->bytes.end(), bytes.begin(),
                               bytes.end()));
        }
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const res::Bytes bytes(reinterpret_cast<const std::byte*>(data), size);
    const std::optional<res::HelpLibrary> library = res::ParseHelpLibrary(bytes);
    if (library)
    {
        CheckLibrary(*library, bytes);
    }
    CheckLoadedFromFile(bytes, library.has_value());
    CheckHelpTables(bytes);
    return 0;
}
