// Little-endian output for the files that the message compiler writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools::msgc
{

class ByteWriter
{
public:
    void U16(std::uint16_t value)
    {
        bytes_.push_back(static_cast<std::byte>(value & 0xFF));
        bytes_.push_back(static_cast<std::byte>(value >> 8));
    }
    void U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(value & 0xFFFF));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void Text(std::string_view text)
    {
        for (const char c : text)
        {
            bytes_.push_back(static_cast<std::byte>(c));
        }
    }
    std::vector<std::byte> Take() { return std::move(bytes_); }

private:
    std::vector<std::byte> bytes_;
};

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
