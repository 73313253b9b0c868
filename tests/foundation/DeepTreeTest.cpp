// Directory scans and file information on a tree a thousand levels deep,
// walked the way the search engine walks: the subdirectory scan of every
// level stays open while the levels below it are searched.
#include "support/DeepTree.h"

#include "DriveTree.h"
#include "foundation/DirScan.h"
#include "foundation/FileInfo.h"

#include <algorithm>
#include <memory>
#include <sys/xattr.h>
#include <tuple>
#include <vector>

namespace
{

using deeptree::DeepTree;

constexpr int kLevels = 1000;

struct FoundFile
{
    int depth;
    std::string name;
    LONGLONG size;
    FileAttributes attributes;

    bool operator==(const FoundFile&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FoundFile& file)
{
    return out << file.depth << ':' << file.name << " size " << file.size << " attributes "
               << file.attributes;
}

struct Walk
{
    int deepest = 0;
    std::vector<FoundFile> files;
};

void SearchDirectory(const String& directory, int depth, Walk& walk)
{
    walk.deepest = std::max(walk.deepest, depth);
    DirScan* scan = nullptr;
    for (String name = DirScanOpen(directory + "*", 0, scan); name.Length() > 0;
         name = DirScanNext(scan))
    {
        FoundFile file{depth, name.Text(), -1, 0};
        EXPECT_EQ(FileSize(directory + name, file.size), FileOk);
        EXPECT_EQ(FileGetAttributes(directory + name, file.attributes), FileOk);
        walk.files.push_back(file);
    }
    DirScanClose(scan);
    for (String name = DirScanOpen(directory + "*", AttrDirectory, scan); name.Length() > 0;
         name = DirScanNext(scan))
    {
        if (name != String(".") && name != String(".."))
        {
            SearchDirectory(directory + name + "\\", depth + 1, walk);
        }
    }
    DirScanClose(scan);
}

class DeepTreeFiles : public DriveTree
{
protected:
    void SetUp() override
    {
        DriveTree::SetUp();
        tree_ = std::make_unique<DeepTree>(Native(""), "T:", kLevels);
        ASSERT_TRUE(tree_->Made());
        for (const int depth : {1, 500, kLevels})
        {
            tree_->Write(depth, "Found.txt", std::string(static_cast<std::size_t>(depth), 'x'));
        }
    }

    void TearDown() override
    {
        tree_.reset();
        DriveTree::TearDown();
    }

    String Deepest(const std::string& name) const
    {
        return (tree_->Dos(kLevels) + "\\" + name).c_str();
    }

    std::unique_ptr<DeepTree> tree_;
};

TEST_F(DeepTreeFiles, TheSearchWalksDownEveryLevel)
{
    Walk walk;
    SearchDirectory("T:\\", 0, walk);
    EXPECT_EQ(walk.deepest, kLevels);
    EXPECT_EQ(walk.files, (std::vector<FoundFile>{{1, "Found.txt", 1, AttrArchive},
                                                  {500, "Found.txt", 500, AttrArchive},
                                                  {kLevels, "Found.txt", kLevels, AttrArchive}}));
}

TEST_F(DeepTreeFiles, TheDeepestFileIsReadAndChanged)
{
    const String file = Deepest("Found.txt");
    const String upper = deeptree::UpperCase(file.Text()).c_str();
    EXPECT_TRUE(PathExists(upper));
    EXPECT_EQ(Shown(FullPath(upper)), Shown(file));

    SHORT year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    EXPECT_EQ(FileWriteDate(file, year, month, day), FileOk);
    EXPECT_GT(year, 2000);
    EXPECT_EQ(FileWriteTime(file, hour, minute, second), FileOk);
    EXPECT_GE(hour, 0);
    LONGLONG size = 0;
    EXPECT_EQ(FileSize(file, size), FileOk);
    EXPECT_EQ(size, kLevels);

    ASSERT_EQ(FileWriteTextEA(file, ".COMMENTS", "deep down"), FileOk);
    {
        const deeptree::Fd directory = tree_->Open(kLevels);
        const deeptree::Fd opened(openat(directory.Get(), "Found.txt", O_RDONLY | O_CLOEXEC));
        char value[64];
        EXPECT_EQ(fgetxattr(opened.Get(), "user..COMMENTS", value, sizeof value),
                  static_cast<ssize_t>(4 + std::string("deep down").size()));
    }

    ASSERT_EQ(FileSetAttributes(file, AttrReadOnly | AttrHidden | AttrArchive), FileOk);
    FileAttributes attributes = 0;
    EXPECT_EQ(FileGetAttributes(file, attributes), FileOk);
    EXPECT_EQ(attributes, AttrReadOnly | AttrHidden | AttrArchive);

    const String renamed = Deepest("Renamed.txt");
    ASSERT_EQ(FileRename(file, renamed), FileOk);
    EXPECT_FALSE(PathExists(file));
    EXPECT_EQ(FileDelete(renamed), FileOk) << "read-only is cleared first";
    EXPECT_FALSE(PathExists(renamed));
    EXPECT_EQ(tree_->Stat(kLevels, "Renamed.txt").st_mode, 0u);
}

} // namespace
