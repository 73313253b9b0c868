// The text value of the program: an owning handle to a zero-terminated byte string.
#pragma once

#include "platform/types.h"

// Copies are deep and exactly sized (length plus one). A null String has no buffer and is not the
// empty text, although both have length 0. Every operation accepts a null operand, and no
// operation throws: where an allocation fails, the result (or the target) is null.
class String
{
public:
    constexpr String() noexcept = default;
    String(const char* text) noexcept;
    String(const String& other) noexcept;
    String(String&& other) noexcept;
    ~String();

    String& operator=(const char* text) noexcept;
    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;

    // A receive buffer of a known size: the bytes of buffer up to its zero byte or n bytes,
    // zero-filled to n, with room for n characters. A null buffer gives n zeros.
    static String FromBuffer(const char* buffer, LONG n) noexcept;
    static String FromInt(LONG value) noexcept;

    void Clear() noexcept;

    LONG Length() const noexcept;
    UCHAR FirstChar() const noexcept;
    // Absent for a null String; whoever hands it on must treat that as the empty text.
    const char* Text() const noexcept { return text_; }
    char* Text() noexcept { return text_; }

    // Position of the needle at or after start, or -1.
    LONG Find(const String& needle, LONG start) const noexcept;
    String Mid(LONG start, LONG count) const noexcept;
    String Right(LONG n) const noexcept;
    // Without leading and trailing blanks (0x20 only).
    String Trim() const noexcept;
    // Changes a..z only, whatever the locale.
    String ToUpper() const noexcept;

    // 0 when equal. Null comes before every text; otherwise the difference of the first
    // differing bytes taken as unsigned.
    int Compare(const String& other) const noexcept;
    bool operator==(const String& other) const noexcept { return Compare(other) == 0; }
    bool operator!=(const String& other) const noexcept { return Compare(other) != 0; }

    // A null operand counts as the empty text, so the result is null only when allocation fails.
    friend String operator+(const String& left, const String& right) noexcept;

private:
    static String Adopt(char* buffer) noexcept;

    char* text_ = nullptr;
};
