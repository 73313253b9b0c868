#include "foundation/String.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <new>

namespace
{

constexpr char Blank = ' ';

// A new buffer holding length bytes of text and a zero byte, or null.
char* NewText(const char* text, std::size_t length)
{
    char* buffer = new (std::nothrow) char[length + 1];
    if (buffer != nullptr)
    {
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    return buffer;
}

char* NewCopy(const char* text)
{
    return text == nullptr ? nullptr : NewText(text, std::strlen(text));
}

std::size_t BoundedLength(const char* text, std::size_t limit)
{
    std::size_t length = 0;
    while (length < limit && text[length] != '\0')
    {
        ++length;
    }
    return length;
}

const String& NullString()
{
    static const String null;
    return null;
}

} // namespace

String::String(const char* text) noexcept : text_(NewCopy(text)) {}

String::String(const String& other) noexcept : text_(NewCopy(other.text_)) {}

String::String(String&& other) noexcept : text_(other.text_)
{
    other.text_ = nullptr;
}

String::~String()
{
    delete[] text_;
}

String& String::operator=(const char* text) noexcept
{
    // Copied before the old buffer goes, so text may point into it.
    char* copy = NewCopy(text);
    delete[] text_;
    text_ = copy;
    return *this;
}

String& String::operator=(const String& other) noexcept
{
    if (this != &other)
    {
        *this = other.text_;
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        delete[] text_;
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

String String::Adopt(char* buffer) noexcept
{
    String result;
    result.text_ = buffer;
    return result;
}

String String::FromBuffer(const char* buffer, LONG n) noexcept
{
    if (n < 0)
    {
        return String();
    }
    const auto room = static_cast<std::size_t>(n);
    char* text = new (std::nothrow) char[room + 1];
    if (text == nullptr)
    {
        return String();
    }
    const std::size_t copied = buffer == nullptr ? 0 : BoundedLength(buffer, room);
    if (copied != 0)
    {
        std::memcpy(text, buffer, copied);
    }
    std::memset(text + copied, 0, room + 1 - copied);
    return Adopt(text);
}

String String::FromInt(LONG value) noexcept
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return Adopt(NewText(digits, static_cast<std::size_t>(end - digits)));
}

void String::Clear() noexcept
{
    *this = NullString();
}

LONG String::Length() const noexcept
{
    return text_ == nullptr ? 0 : static_cast<LONG>(std::strlen(text_));
}

UCHAR String::FirstChar() const noexcept
{
    return text_ == nullptr ? 0 : static_cast<UCHAR>(text_[0]);
}

LONG String::Find(const String& needle, LONG start) const noexcept
{
    if (text_ == nullptr || needle.text_ == nullptr || start < 0)
    {
        return -1;
    }
    const LONG last = Length() - needle.Length();
    const auto needleLength = static_cast<std::size_t>(needle.Length());
    for (LONG i = start; i <= last; ++i)
    {
        if (std::memcmp(text_ + i, needle.text_, needleLength) == 0)
        {
            return i;
        }
    }
    return -1;
}

String String::Mid(LONG start, LONG count) const noexcept
{
    if (text_ == nullptr || count < 0)
    {
        return String();
    }
    const auto length = static_cast<ULONG>(Length());
    const auto first = static_cast<ULONG>(start); // a negative start lands past the end
    if (first > length)
    {
        return String();
    }
    const ULONG rest = length - first;
    const ULONG taken = static_cast<ULONG>(count) < rest ? static_cast<ULONG>(count) : rest;
    return Adopt(NewText(text_ + first, taken));
}

String String::Right(LONG n) const noexcept
{
    if (text_ == nullptr || n < 0)
    {
        return String();
    }
    const LONG length = Length();
    const LONG taken = n < length ? n : length;
    return Adopt(NewText(text_ + (length - taken), static_cast<std::size_t>(taken)));
}

String String::Trim() const noexcept
{
    if (text_ == nullptr)
    {
        return String();
    }
    const char* first = text_;
    while (*first == Blank)
    {
        ++first;
    }
    const char* end = first + std::strlen(first);
    while (end > first && end[-1] == Blank)
    {
        --end;
    }
    return Adopt(NewText(first, static_cast<std::size_t>(end - first)));
}

String String::ToUpper() const noexcept
{
    String result(*this);
    for (char* c = result.text_; c != nullptr && *c != '\0'; ++c)
    {
        if (*c >= 'a' && *c <= 'z')
        {
            *c = static_cast<char>(*c - 'a' + 'A');
        }
    }
    return result;
}

int String::Compare(const String& other) const noexcept
{
    if (text_ == nullptr)
    {
        return other.text_ == nullptr ? 0 : -1;
    }
    if (other.text_ == nullptr)
    {
        return 1;
    }
    const auto* left = reinterpret_cast<const UCHAR*>(text_);
    const auto* right = reinterpret_cast<const UCHAR*>(other.text_);
    while (*left == *right && *right != 0)
    {
        ++left;
        ++right;
    }
    return *left - *right;
}

String operator+(const String& left, const String& right) noexcept
{
    const auto leftLength = static_cast<std::size_t>(left.Length());
    const auto rightLength = static_cast<std::size_t>(right.Length());
    char* text = new (std::nothrow) char[leftLength + rightLength + 1];
    if (text == nullptr)
    {
        return String();
    }
    if (leftLength != 0)
    {
        std::memcpy(text, left.text_, leftLength);
    }
    if (rightLength != 0)
    {
        std::memcpy(text + leftLength, right.text_, rightLength);
    }
    text[leftLength + rightLength] = '\0';
    return String::Adopt(text);
}
