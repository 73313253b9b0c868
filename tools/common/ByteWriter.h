// Little-endian output for the binary files the build tools write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tools
{

class ByteWriter
{
public:
    std::size_t Size() const { return bytes_.size(); }
    std::vector<std::byte> Take() { return std::move(bytes_); }

    void U8(std::uint8_t value) { bytes_.push_back(static_cast<std::byte>(value)); }
    void U16(std::uint16_t value) { Put(value, 2); }
    void U32(std::uint32_t value) { Put(value, 4); }
    void S16(std::int16_t value) { Put(static_cast<std::uint16_t>(value), 2); }
    void S32(std::int32_t value) { Put(static_cast<std::uint32_t>(value), 4); }
    void Append(std::span<const std::byte> bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    // The bytes of the text, without a terminator.
    void Text(std::string_view text)
    {
        for (char c : text)
        {
            bytes_.push_back(static_cast<std::byte>(c));
        }
    }
    // The text and its zero byte.
    void CString(std::string_view text)
    {
        Text(text);
        U8(0);
    }
    void AlignTo(std::size_t alignment)
    {
        while (bytes_.size() % alignment != 0)
        {
            U8(0);
        }
    }
    void PatchU16(std::size_t offset, std::uint16_t value) { Patch(offset, value, 2); }
    void PatchU32(std::size_t offset, std::uint32_t value) { Patch(offset, value, 4); }

private:
    void Put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            U8(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void Patch(std::size_t offset, std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            bytes_[offset + std::size_t(i)] = static_cast<std::byte>(value >> (8 * i));
        }
    }

    std::vector<std::byte> bytes_;
};

} // namespace tools
