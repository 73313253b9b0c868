#include "foundation/Profile.h"

#include "platform/prf.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace
{

constexpr LONG Success = 0;
constexpr LONG Failure = -1;
constexpr char NameSeparator = '\t';

// The desktop's anchor block once the window system exists.
HAB AnchorBlock()
{
    return 0;
}

bool IsNull(const String& s)
{
    return s.Text() == nullptr;
}

LONG Result(BOOL ok)
{
    return ok ? Success : Failure;
}

std::unique_ptr<char[]> NewBuffer(std::uint64_t size)
{
    return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

// size x count as a length the profile calls take; 0 when it is not one.
ULONG BlockLength(LONG size, LONG count)
{
    if (size <= 0 || count <= 0)
    {
        return 0;
    }
    const std::uint64_t length = std::uint64_t(size) * std::uint64_t(count);
    return length > std::numeric_limits<ULONG>::max() ? 0 : static_cast<ULONG>(length);
}

// Each zero byte between two names becomes a TAB; null for an empty list.
String JoinNames(char* list, ULONG length)
{
    list[length] = '\0';
    ULONG at = 0;
    while (list[at] != '\0')
    {
        const ULONG end = at + static_cast<ULONG>(std::strlen(list + at));
        if (end >= length || list[end + 1] == '\0')
        {
            break;
        }
        list[end] = NameSeparator;
        at = end + 1;
    }
    return list[0] == '\0' ? String() : String(list);
}

// A list that grows between the two queries would come back cut short: that
// fails too.
String NameList(HINI hini, PCSZ application)
{
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, application, nullptr, &size) || size == 0)
    {
        return String();
    }
    auto buffer = NewBuffer(std::uint64_t(size) + 1);
    if (!buffer)
    {
        return String();
    }
    const ULONG copied =
        PrfQueryProfileString(hini, application, nullptr, nullptr, buffer.get(), size + 1);
    if (copied == 0 || copied > size)
    {
        return String();
    }
    return JoinNames(buffer.get(), copied);
}

// The user name and, with `withSystem`, the system name: one query for the
// lengths, one for the texts.
bool QueryProfileNames(bool withSystem, std::unique_ptr<char[]>& user,
                       std::unique_ptr<char[]>& system)
{
    PRFPROFILE names = {0, nullptr, 0, nullptr};
    if (!PrfQueryProfile(AnchorBlock(), &names))
    {
        return false;
    }
    user = NewBuffer(std::uint64_t(names.cchUserName) + 1);
    system = NewBuffer(std::uint64_t(names.cchSysName) + 1);
    if (!user || !system)
    {
        return false;
    }
    names.cchUserName += 1;
    names.pszUserName = user.get();
    names.cchSysName = withSystem ? names.cchSysName + 1 : 0;
    names.pszSysName = system.get();
    return PrfQueryProfile(AnchorBlock(), &names) != FALSE;
}

} // namespace

LONG ProfileWriteStrings(HINI hini, const String& application, const String& key,
                         const String* list, LONG count)
{
    if (IsNull(application) || IsNull(key) || list == nullptr || count <= 0)
    {
        return Failure;
    }
    std::uint64_t sum = 0;
    for (LONG i = 0; i < count; ++i)
    {
        sum += std::uint64_t(list[i].Length()) + 1;
    }
    if (sum > std::numeric_limits<ULONG>::max())
    {
        return Failure;
    }
    auto buffer = NewBuffer(sum + 1);
    if (!buffer)
    {
        return Failure;
    }
    char* at = buffer.get();
    for (LONG i = 0; i < count; ++i)
    {
        const auto length = static_cast<std::size_t>(list[i].Length());
        if (length != 0)
        {
            std::memcpy(at, list[i].Text(), length);
        }
        at[length] = '\0';
        at += length + 1;
    }
    return Result(PrfWriteProfileData(hini, application.Text(), key.Text(), buffer.get(),
                                      static_cast<ULONG>(sum)));
}

LONG ProfileReadStrings(HINI hini, const String& application, const String& key, String* list,
                        LONG count)
{
    if (IsNull(application) || IsNull(key) || list == nullptr || count <= 0)
    {
        return Failure;
    }
    ULONG stored = 0;
    if (!PrfQueryProfileSize(hini, application.Text(), key.Text(), &stored))
    {
        return Failure;
    }
    auto buffer = NewBuffer(std::uint64_t(stored) + 1);
    if (!buffer)
    {
        return Failure;
    }
    ULONG read = stored;
    if (!PrfQueryProfileData(hini, application.Text(), key.Text(), buffer.get(), &read))
    {
        return Failure;
    }
    buffer[read] = '\0';
    ULONG at = 0;
    for (LONG filled = 0; filled < count && at < read && buffer[at] != '\0'; ++filled)
    {
        list[filled] = buffer.get() + at;
        at += static_cast<ULONG>(std::strlen(buffer.get() + at)) + 1;
    }
    return Success;
}

LONG ProfileWriteBlock(HINI hini, const String& application, const String& key, const void* data,
                       LONG size, LONG count)
{
    const ULONG length = BlockLength(size, count);
    if (IsNull(application) || IsNull(key) || data == nullptr || length == 0)
    {
        return Failure;
    }
    return Result(
        PrfWriteProfileData(hini, application.Text(), key.Text(), const_cast<void*>(data), length));
}

// Read through a buffer of its own, so that a value that changes between the
// size query and the read cannot reach the destination half-way.
LONG ProfileReadBlock(HINI hini, const String& application, const String& key, void* destination,
                      LONG size, LONG count)
{
    const ULONG length = BlockLength(size, count);
    if (IsNull(application) || IsNull(key) || destination == nullptr || length == 0)
    {
        return Failure;
    }
    ULONG stored = 0;
    if (!PrfQueryProfileSize(hini, application.Text(), key.Text(), &stored) || stored != length)
    {
        return Failure;
    }
    auto buffer = NewBuffer(length);
    if (!buffer)
    {
        return Failure;
    }
    ULONG read = length;
    if (!PrfQueryProfileData(hini, application.Text(), key.Text(), buffer.get(), &read) ||
        read != length)
    {
        return Failure;
    }
    std::memcpy(destination, buffer.get(), length);
    return Success;
}

LONG ProfileValueSize(HINI hini, const String& application, const String& key)
{
    ULONG stored = 0;
    if (IsNull(application) || IsNull(key) ||
        !PrfQueryProfileSize(hini, application.Text(), key.Text(), &stored))
    {
        return 0;
    }
    const auto most = static_cast<ULONG>(std::numeric_limits<LONG>::max());
    return static_cast<LONG>(stored > most ? most : stored);
}

LONG ProfileDeleteKey(HINI hini, const String& application, const String& key)
{
    if (IsNull(application) || IsNull(key))
    {
        return Failure;
    }
    return Result(PrfWriteProfileData(hini, application.Text(), key.Text(), nullptr, 0));
}

LONG ProfileDeleteApp(HINI hini, const String& application)
{
    if (IsNull(application))
    {
        return Failure;
    }
    return Result(PrfWriteProfileData(hini, application.Text(), nullptr, nullptr, 0));
}

String ProfileKeyList(HINI hini, const String& application)
{
    if (IsNull(application))
    {
        return String();
    }
    return NameList(hini, application.Text());
}

String ProfileAppList(HINI hini)
{
    return NameList(hini, nullptr);
}

String UserProfileName()
{
    std::unique_ptr<char[]> user;
    std::unique_ptr<char[]> system;
    return QueryProfileNames(false, user, system) ? String(user.get()) : String();
}

String SystemProfileName()
{
    std::unique_ptr<char[]> user;
    std::unique_ptr<char[]> system;
    return QueryProfileNames(true, user, system) ? String(system.get()) : String();
}

LONG ProfileReset(const String& path)
{
    if (IsNull(path))
    {
        return Failure;
    }
    std::unique_ptr<char[]> user;
    std::unique_ptr<char[]> system;
    if (!QueryProfileNames(true, user, system))
    {
        return Failure;
    }
    PRFPROFILE names = {static_cast<ULONG>(path.Length()) + 1, const_cast<PSZ>(path.Text()),
                        static_cast<ULONG>(std::strlen(system.get())) + 1, system.get()};
    return Result(PrfReset(AnchorBlock(), &names));
}

HINI ProfileOpen(const String& path)
{
    if (IsNull(path))
    {
        return 0;
    }
    return PrfOpenProfile(AnchorBlock(), path.Text());
}

LONG ProfileClose(HINI hini)
{
    return static_cast<LONG>(PrfCloseProfile(hini));
}
