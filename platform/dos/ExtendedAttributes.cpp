#include "dos/ExtendedAttributes.h"

#include "dos/FileErrors.h"
#include "dos/XattrSupport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <strings.h>
#include <sys/xattr.h>

namespace dosfs
{
namespace
{

constexpr std::string_view kUserPrefix = "user.";
constexpr std::size_t kMaxEaName = 255 - kUserPrefix.size();
constexpr std::size_t kMaxEaValue = 0xFFFF;
constexpr std::size_t kFea2Fixed = offsetof(FEA2, szName);
constexpr std::size_t kGea2Fixed = offsetof(GEA2, szName);
constexpr std::size_t kListHeader = sizeof(ULONG);

std::size_t AlignUp4(std::size_t size)
{
    return (size + 3) / 4 * 4;
}

std::size_t Fea2Size(std::size_t nameLength, std::size_t valueLength)
{
    return kFea2Fixed + nameLength + 1 + valueLength;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string XattrName(std::string_view eaName)
{
    std::string name(kUserPrefix);
    name.append(eaName);
    return name;
}

ULONG ReadUlong(const unsigned char* at)
{
    ULONG value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

USHORT ReadUshort(const unsigned char* at)
{
    USHORT value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// An entry starts at offset; the next one, when there is one, lies past this
// entry's end and inside the list.
bool NextOffset(ULONG next, std::size_t offset, std::size_t end, std::size_t cbList,
                std::size_t& following)
{
    if (next < end - offset)
    {
        return false;
    }
    following = offset + next;
    return following < cbList;
}

struct GeaName
{
    std::string_view name;
    ULONG offset = 0;
};

APIRET ParseGea2List(const GEA2LIST* list, std::vector<GeaName>& names, ULONG& errorOffset)
{
    errorOffset = 0;
    if (list == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(list);
    const std::size_t cbList = ReadUlong(bytes);
    if (cbList < kListHeader)
    {
        return ERROR_EA_LIST_INCONSISTENT;
    }
    std::size_t offset = kListHeader;
    while (offset < cbList)
    {
        errorOffset = static_cast<ULONG>(offset);
        if (cbList - offset < kGea2Fixed + 1)
        {
            return ERROR_EA_LIST_INCONSISTENT;
        }
        const ULONG next = ReadUlong(bytes + offset);
        const std::size_t cbName = bytes[offset + offsetof(GEA2, cbName)];
        const std::size_t end = offset + kGea2Fixed + cbName + 1;
        if (end > cbList || bytes[end - 1] != 0)
        {
            return ERROR_EA_LIST_INCONSISTENT;
        }
        names.push_back(
            {std::string_view(reinterpret_cast<const char*>(bytes) + offset + kGea2Fixed, cbName),
             static_cast<ULONG>(offset)});
        if (next == 0)
        {
            break;
        }
        if (!NextOffset(next, offset, end, cbList, offset))
        {
            return ERROR_EA_LIST_INCONSISTENT;
        }
    }
    errorOffset = 0;
    return NO_ERROR;
}

APIRET XattrError(int error, const MountKey& mount)
{
    switch (error)
    {
    case ENOTSUP:
        NoteXattrsUnsupported(mount);
        return ERROR_EAS_NOT_SUPPORTED;
    case ERANGE:
        return ERROR_INVALID_EA_NAME;
    case E2BIG:
        return ERROR_DISK_FULL; // more than the file system keeps for one file
    default:
        return ErrorFromErrno(error);
    }
}

APIRET WriteEa(const FileAt& file, const FileFacts& facts, const EaEntry& entry)
{
    const std::string name = XattrName(entry.name);
    const int rc = entry.value.empty() ? lremovexattr(file.path, name.c_str())
                                       : lsetxattr(file.path, name.c_str(), entry.value.data(),
                                                   entry.value.size(), 0);
    if (rc == 0 || (entry.value.empty() && errno == ENODATA))
    {
        return NO_ERROR;
    }
    return XattrError(errno, facts.mount);
}

// The value of EA name, empty when the file does not have it.
APIRET ReadEa(const FileAt& file, const FileFacts& facts, std::string_view name, std::string& value)
{
    value.clear();
    if (!IsValidEaName(name))
    {
        return ERROR_INVALID_EA_NAME;
    }
    if (XattrsUnsupported(facts.mount))
    {
        return NO_ERROR;
    }
    const int error = GetXattr(file, XattrName(name).c_str(), value);
    if (error == ENODATA || error == ENOTSUP)
    {
        if (error == ENOTSUP)
        {
            NoteXattrsUnsupported(facts.mount);
        }
        value.clear();
        return NO_ERROR;
    }
    if (error != 0)
    {
        return XattrError(error, facts.mount);
    }
    if (value.size() > kMaxEaValue)
    {
        value.clear();
        return ERROR_BUFFER_OVERFLOW; // no FEA2 can carry it
    }
    return NO_ERROR;
}

void PutFea2(unsigned char* at, std::string_view name, std::string_view value)
{
    FEA2 fixed{};
    fixed.fEA = 0;
    fixed.cbName = static_cast<BYTE>(name.size());
    fixed.cbValue = static_cast<USHORT>(value.size());
    std::memcpy(at, &fixed, kFea2Fixed);
    std::memcpy(at + kFea2Fixed, name.data(), name.size());
    at[kFea2Fixed + name.size()] = 0;
    std::memcpy(at + kFea2Fixed + name.size() + 1, value.data(), value.size());
}

void PutUlong(unsigned char* at, ULONG value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

APIRET ParseFea2List(const FEA2LIST* list, std::vector<EaEntry>& entries, ULONG& errorOffset)
{
    errorOffset = 0;
    if (list == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(list);
    const std::size_t cbList = ReadUlong(bytes);
    if (cbList < kListHeader)
    {
        return ERROR_EA_LIST_INCONSISTENT;
    }
    std::size_t offset = kListHeader;
    while (offset < cbList)
    {
        errorOffset = static_cast<ULONG>(offset);
        if (cbList - offset < kFea2Fixed)
        {
            return ERROR_EA_LIST_INCONSISTENT;
        }
        const ULONG next = ReadUlong(bytes + offset);
        const std::size_t cbName = bytes[offset + offsetof(FEA2, cbName)];
        const std::size_t cbValue = ReadUshort(bytes + offset + offsetof(FEA2, cbValue));
        const std::size_t end = offset + Fea2Size(cbName, cbValue);
        const std::size_t nameAt = offset + kFea2Fixed;
        if (end > cbList || bytes[nameAt + cbName] != 0)
        {
            return ERROR_EA_LIST_INCONSISTENT;
        }
        const auto* text = reinterpret_cast<const char*>(bytes);
        entries.push_back({std::string_view(text + nameAt, cbName),
                           std::string_view(text + nameAt + cbName + 1, cbValue),
                           static_cast<ULONG>(offset)});
        if (next == 0)
        {
            break;
        }
        if (!NextOffset(next, offset, end, cbList, offset))
        {
            return ERROR_EA_LIST_INCONSISTENT;
        }
    }
    errorOffset = 0;
    return NO_ERROR;
}

bool IsPrivateXattr(std::string_view xattrName)
{
    static constexpr std::array<std::string_view, 3> kNames = {"user.DOSATTRIB", "user.SAMBA_PAI",
                                                               "user.SAMBA_STREAMS"};
    static constexpr std::array<std::string_view, 2> kPrefixes = {"user.cifs.", "user.DosStream."};
    return std::any_of(kNames.begin(), kNames.end(),
                       [&](std::string_view name)
                       { return EqualsIgnoringCase(xattrName, name); }) ||
           std::any_of(kPrefixes.begin(), kPrefixes.end(),
                       [&](std::string_view prefix)
                       { return StartsWithIgnoringCase(xattrName, prefix); });
}

bool IsValidEaName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxEaName)
    {
        return false;
    }
    const bool clean =
        std::none_of(name.begin(), name.end(),
                     [](char c)
                     {
                         return static_cast<unsigned char>(c) < 0x20 ||
                                std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
                     });
    return clean && !IsPrivateXattr(XattrName(name));
}

APIRET EaListSize(const FileAt& file, const FileFacts& facts, ULONG& cbList)
{
    cbList = kListHeader;
    if (XattrsUnsupported(facts.mount))
    {
        return NO_ERROR;
    }
    std::string names;
    const int error = ListXattrs(file, names);
    if (error == ENOTSUP)
    {
        NoteXattrsUnsupported(facts.mount);
        return NO_ERROR;
    }
    if (error != 0)
    {
        return ErrorFromErrno(error);
    }
    return EaListSizeOfNames(file, names, cbList);
}

APIRET EaListSizeOfNames(const FileAt& file, const std::string& names, ULONG& cbList)
{
    cbList = kListHeader;
    std::size_t total = kListHeader;
    for (std::size_t start = 0; start < names.size();)
    {
        const std::size_t zero = std::min(names.find('\0', start), names.size());
        const std::string name = names.substr(start, zero - start);
        start = zero + 1;
        const std::size_t nameLength = name.size() - std::min(name.size(), kUserPrefix.size());
        if (name.compare(0, kUserPrefix.size(), kUserPrefix) != 0 || nameLength == 0 ||
            nameLength > 0xFF || IsPrivateXattr(name))
        {
            continue;
        }
        const ssize_t size = XattrSize(file, name.c_str());
        if (size < 0)
        {
            if (errno == ENODATA)
            {
                continue; // removed since the listing
            }
            return ErrorFromErrno(errno);
        }
        if (static_cast<std::size_t>(size) <= kMaxEaValue)
        {
            total += AlignUp4(Fea2Size(nameLength, static_cast<std::size_t>(size)));
        }
    }
    cbList = ClampToUlong(total);
    return NO_ERROR;
}

APIRET WriteEas(const FileAt& file, const FileFacts& facts, const FEA2LIST* list,
                ULONG& errorOffset)
{
    std::vector<EaEntry> entries;
    APIRET rc = ParseFea2List(list, entries, errorOffset);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    for (const EaEntry& entry : entries)
    {
        if (!IsValidEaName(entry.name))
        {
            errorOffset = entry.offset;
            return ERROR_INVALID_EA_NAME;
        }
    }
    if (!entries.empty() && XattrsUnsupported(facts.mount))
    {
        return ERROR_EAS_NOT_SUPPORTED;
    }
    for (const EaEntry& entry : entries)
    {
        rc = WriteEa(file, facts, entry);
        if (rc != NO_ERROR)
        {
            errorOffset = entry.offset;
            return rc;
        }
    }
    return NO_ERROR;
}

APIRET ReadEas(const FileAt& file, const FileFacts& facts, const GEA2LIST* names, FEA2LIST* out,
               ULONG& errorOffset)
{
    std::vector<GeaName> wanted;
    APIRET rc = ParseGea2List(names, wanted, errorOffset);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    if (out == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    const std::size_t capacity = ReadUlong(bytes);
    std::size_t offset = kListHeader;
    std::size_t previous = 0;
    std::size_t used = kListHeader;
    std::string value;
    for (const GeaName& name : wanted)
    {
        rc = ReadEa(file, facts, name.name, value);
        if (rc != NO_ERROR)
        {
            errorOffset = name.offset;
            return rc;
        }
        const std::size_t size = Fea2Size(name.name.size(), value.size());
        if (capacity < offset || capacity - offset < size)
        {
            errorOffset = name.offset;
            return ERROR_BUFFER_OVERFLOW;
        }
        if (previous != 0)
        {
            PutUlong(bytes + previous, static_cast<ULONG>(offset - previous));
        }
        PutFea2(bytes + offset, name.name, value);
        previous = offset;
        used = offset + size;
        offset = AlignUp4(used);
    }
    PutUlong(bytes, static_cast<ULONG>(used));
    return NO_ERROR;
}

} // namespace dosfs
