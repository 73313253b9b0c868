/*
 * Builds a reproducible directory tree for search benchmarks and reuses it between runs. One
 * seeded number generator drives the choice of parents, names, sizes, times and attributes, so the
 * order of the draws is part of the result: adding or moving one changes what follows. Directories
 * are made first, then files are spread among them while the counts are gathered. A stamp file
 * beside the tree records shape and counts once generation has succeeded, and a later call that
 * finds a matching stamp skips the work.
 */
#include "bench/SearchTree.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{

// splitmix64: the same numbers everywhere, unlike the standard distributions.
class Numbers
{
public:
    explicit Numbers(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next()
    {
        // The state only moves on by a fixed step, wrapping at 64 bits; the mixing below works on
        // a copy and is not fed back.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // 0 to bound - 1.
    std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

    // True once in every `in` calls, on average.
    bool OneIn(std::uint64_t in) { return Below(in) == 0; }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 24> kWords{
    "report", "Notes",   "DATA",  "photo",   "Invoice", "draft", "README", "config",
    "Backup", "letter",  "Music", "track",   "Budget",  "index", "main",   "Makefile",
    "thesis", "Summary", "log",   "Chapter", "SCAN",    "image", "Readme", "source"};

constexpr std::array<std::string_view, 22> kExtensions{
    "txt", "TXT", "Txt", "c",   "h",   "cpp",  "md", "log", "png",  "JPG", "pdf",
    "dat", "bin", "xml", "doc", "ini", "html", "py", "sh",  "json", "Mp3", "gz"};

constexpr std::array<std::string_view, 16> kDirectoryWords{
    "src",  "Docs",    "build", "Data",    "Photos", "projects", "lib",   "Include",
    "Work", "archive", "TEMP",  "Letters", "music",  "Backup",   "tests", "Reports"};

// ReadStamp compares this text whole, so any change to it makes an existing tree be rebuilt. A
// change to the word lists or the draws leaves the shape the same and needs a change here to take
// effect on such a tree.
std::string ShapeText(const SearchTreeShape& shape)
{
    std::ostringstream text;
    text << "files " << shape.files << " directories " << shape.directories << " seed "
         << shape.seed << " version 1";
    return text.str();
}

std::string BaseDirectory(const SearchTreeShape& shape)
{
    // A variable that is set but empty counts as unset.
    if (const char* chosen = std::getenv("TANDREL_SEARCH_TREE"); chosen != nullptr && *chosen)
    {
        return chosen;
    }
    std::ostringstream name;
    name << "tandrel-search-tree-" << shape.files << "-" << shape.directories << "-" << shape.seed;
    return (std::filesystem::temp_directory_path() / name.str()).string();
}

// Gives names such as photo_17 or, one time in three, photo_17-v4. The serial is the loop index in
// Generate, so no two files, and no two directories, get the same one.
std::string Name(Numbers& numbers, std::string_view word, std::uint64_t serial)
{
    std::string name(word);
    name += '_';
    name += std::to_string(serial);
    if (numbers.OneIn(3))
    {
        name += "-v" + std::to_string(numbers.Below(10));
    }
    return name;
}

// Sizes mostly small, some large, a few beyond a megabyte.
off_t SizeOf(Numbers& numbers)
{
    const std::uint64_t kind = numbers.Below(100);
    if (kind < 70)
    {
        return static_cast<off_t>(numbers.Below(4096));
    }
    // Kinds 70 to 94, a quarter of the files, get 4096 to 65535 bytes; the last five in a hundred
    // start at 65536, so the bands meet without a gap.
    if (kind < 95)
    {
        return static_cast<off_t>(4096 + numbers.Below(60 * 1024));
    }
    return static_cast<off_t>(64 * 1024 + numbers.Below(4 * 1024 * 1024));
}

// 2005-01-01 to 2025-12-01.
time_t WriteTimeOf(Numbers& numbers)
{
    // Fixed bounds rather than the current time, so a date criterion matches the same files
    // whenever the tree is made. The last second itself is never drawn.
    constexpr time_t kFirst = 1104537600;
    constexpr time_t kLast = 1764547200;
    return kFirst + static_cast<time_t>(numbers.Below(static_cast<std::uint64_t>(kLast - kFirst)));
}

bool MakeFile(const std::string& path, Numbers& numbers, SearchTreeFacts& facts)
{
    // O_EXCL makes a name that already exists a failure instead of reusing the file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return false;
    }
    // Sets the length without writing any data, which is what keeps the file sparse.
    bool made = ftruncate(fd, SizeOf(numbers)) == 0;
    const std::uint64_t xattr = numbers.Below(100);
    // Rolls 0 to 2 give three files in a hundred a comment; roll 3 gives one in a hundred the DOS
    // attribute instead, so no file has both.
    if (made && xattr < 3)
    {
        const std::string comment = "checked " + std::to_string(numbers.Below(1000));
        made = fsetxattr(fd, "user.comment", comment.data(), comment.size(), 0) == 0;
        ++facts.withXattrs;
    }
    else if (made && xattr < 4)
    {
        // As a file server stores them: archived, now and then also system.
        const char* value = numbers.OneIn(4) ? "0x24" : "0x20";
        // The size includes the terminating zero, so four characters are stored as five bytes. The
        // comment above is stored without one.
        made = fsetxattr(fd, "user.DOSATTRIB", value, std::string_view(value).size() + 1, 0) == 0;
        ++facts.withXattrs;
    }
    const timespec times[2] = {{WriteTimeOf(numbers), 0}, {WriteTimeOf(numbers), 0}};
    // Comes after ftruncate, which would otherwise set the write time to now. The first entry is
    // the access time, the second the write time.
    made = made && futimens(fd, times) == 0;
    if (made && numbers.OneIn(50))
    {
        made = fchmod(fd, 0444) == 0;
    }
    // The close stands first in the condition so that the descriptor is released even when an
    // earlier step failed.
    return close(fd) == 0 && made;
}

bool Generate(const std::string& root, const SearchTreeShape& shape, SearchTreeFacts& facts)
{
    Numbers numbers(shape.seed);
    // The root is entry 0, so directories and files can also land directly in it.
    std::vector<std::string> directories{root};
    directories.reserve(static_cast<std::size_t>(shape.directories) + 1);
    for (int i = 0; i < shape.directories; ++i)
    {
        // A random earlier directory as the parent: a tree about ten deep.
        const std::size_t parent = numbers.Below(directories.size());
        const bool dot = numbers.OneIn(100);
        const std::string name =
            (dot ? "." : "") + Name(numbers, kDirectoryWords[numbers.Below(kDirectoryWords.size())],
                                    static_cast<std::uint64_t>(i));
        std::string path = directories[parent] + "/" + name;
        if (mkdir(path.c_str(), 0755) != 0)
        {
            return false;
        }
        // Added only once it exists on disk, so a parent drawn from the list can always take a
        // child.
        directories.push_back(std::move(path));
    }
    facts.directories = shape.directories;
    for (int i = 0; i < shape.files; ++i)
    {
        const std::size_t at = numbers.Below(directories.size());
        const bool dot = numbers.OneIn(30);
        std::string name = (dot ? "." : "") + Name(numbers, kWords[numbers.Below(kWords.size())],
                                                   static_cast<std::uint64_t>(i));
        // Ordinary files always get an extension, dot-files only half the time: .draft_12 or
        // .draft_12.txt.
        if (!dot || numbers.OneIn(2))
        {
            name += ".";
            name += kExtensions[numbers.Below(kExtensions.size())];
        }
        if (!MakeFile(directories[at] + "/" + name, numbers, facts))
        {
            return false;
        }
        facts.dotFiles += dot ? 1 : 0;
        ++facts.files;
    }
    return true;
}

// The first line must equal the shape text exactly; the second holds four counts in the order
// EnsureSearchTree writes them. A missing stamp fails at the first read and so counts as no match.
bool ReadStamp(const std::string& path, const std::string& shapeText, SearchTreeFacts& facts)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line != shapeText)
    {
        return false;
    }
    return static_cast<bool>(in >> facts.files >> facts.dotFiles >> facts.directories >>
                             facts.withXattrs);
}

} // namespace

std::string EnsureSearchTree(const SearchTreeShape& shape, SearchTreeFacts* facts)
{
    namespace fs = std::filesystem;
    const std::string base = BaseDirectory(shape);
    const std::string root = base + "/tree";
    const std::string stamp = base + "/shape";
    const std::string shapeText = ShapeText(shape);
    SearchTreeFacts made;
    if (ReadStamp(stamp, shapeText, made) && fs::is_directory(root))
    {
        if (facts != nullptr)
        {
            *facts = made;
        }
        return root;
    }
    std::error_code error;
    fs::remove_all(root, error);
    // The stamp goes before the new tree is begun and is written last, so an interrupted
    // generation leaves none and the next call starts over.
    fs::remove(stamp, error);
    fs::create_directories(root, error);
    if (error || !Generate(root, shape, made))
    {
        return {};
    }
    std::ofstream out(stamp);
    out << shapeText << "\n"
        << made.files << " " << made.dotFiles << " " << made.directories << " " << made.withXattrs
        << "\n";
    // Flushing here brings out a write error that would otherwise stay hidden in the buffer.
    if (!out.flush())
    {
        return {};
    }
    if (facts != nullptr)
    {
        *facts = made;
    }
    return root;
}
