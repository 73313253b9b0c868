// Little-endian byte output for the resource formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rc
{

class ByteWriter
{
public:
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U16(std::uint16_t value) { Put(value, 2); }
    void U32(std::uint32_t value) { Put(value, 4); }
    void S16(std::int16_t value) { Put(static_cast<std::uint16_t>(value), 2); }
    void S32(std::int32_t value) { Put(static_cast<std::uint32_t>(value), 4); }
    void Append(const std::vector<std::uint8_t>& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    // The text and its zero byte.
    void CString(std::string_view text)
    {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }
    void AlignTo(std::size_t alignment)
    {
        while (bytes_.size() % alignment != 0)
        {
            bytes_.push_back(0);
        }
    }
    void PatchU16(std::size_t offset, std::uint16_t value) { Patch(offset, value, 2); }
    void PatchU32(std::size_t offset, std::uint32_t value) { Patch(offset, value, 4); }

private:
    void Put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void Patch(std::size_t offset, std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            bytes_[offset + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    std::vector<std::uint8_t> bytes_;
};

} // namespace rc
