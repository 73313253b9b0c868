// A generated directory tree to search, the same from the same shape and seed:
// mixed-case names with a spread of extensions, some dot-files and dot-
// directories, read-only files, files with extended attributes (some of them
// the stored DOS attributes of a file server), sizes and write times spread
// over two decades. Files are sparse, so a large tree takes inodes, not data.
#pragma once

#include <cstdint>
#include <string>

struct SearchTreeShape
{
    int files = 300000;
    int directories = 25000;
    std::uint64_t seed = 1;
};

struct SearchTreeFacts
{
    int files = 0;       // regular files, dot-files included
    int dotFiles = 0;    // files whose name starts with '.'
    int directories = 0; // below the root, dot-directories included
    int withXattrs = 0;
};

// The tree's root: the directory named by TANDREL_SEARCH_TREE, else one under
// the temporary directory named after the shape. A tree already there with
// the same shape is used as it stands; anything else there is removed and
// generated afresh. Empty when it cannot be made.
std::string EnsureSearchTree(const SearchTreeShape& shape, SearchTreeFacts* facts = nullptr);
