// The text area of the files that the message compiler writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools::msgc
{

// The texts that follow a file's index, collected while the index is written: each text gets
// the offset at which it will stand once the pool is appended after the index.
class TextPool
{
public:
    struct Ref
    {
        std::uint32_t offset;
        std::uint32_t length;
    };

    explicit TextPool(std::size_t begin) : begin_(begin) {}

    Ref Add(std::string_view text)
    {
        const Ref ref{static_cast<std::uint32_t>(begin_ + texts_.size()),
                      static_cast<std::uint32_t>(text.size())};
        texts_.append(text);
        return ref;
    }
    std::size_t End() const { return begin_ + texts_.size(); }
    std::string_view Texts() const { return texts_; }

private:
    std::size_t begin_;
    std::string texts_;
};

} // namespace tools::msgc
