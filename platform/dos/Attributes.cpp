#include "dos/Attributes.h"

#include "dos/FileErrors.h"
#include "dos/XattrSupport.h"
#include "platform/dos.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace dosfs
{
namespace
{

constexpr ULONG kStoredBits = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
constexpr ULONG kSettableBits = FILE_READONLY | kStoredBits;

// ---- user.DOSATTRIB --------------------------------------------------------
//
// Samba's value is a zero-terminated text, "0x" and the attribute bits in
// hex, which older servers write alone. Newer ones follow it with an NDR
// record, little-endian: at the next even offset a 16-bit version and the
// same number again as the union's switch, then at the next multiple of four
// the version's fields:
//   1      attributes, ...
//   2      a 32-bit offset from the start of the value to: flags, attributes, ...
//   3 to 5 valid flags (bit 0: the attributes are valid), attributes, ...

constexpr std::uint32_t kDosInfoAttributesValid = 0x1;

std::uint16_t ReadU16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t ReadU32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(ReadU16(bytes, at)) |
           static_cast<std::uint32_t>(ReadU16(bytes, at + 2)) << 16;
}

void AppendU16(std::string& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::size_t AlignUp(std::size_t offset, std::size_t alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<ULONG> ParseHex(std::string_view text)
{
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    {
        return std::nullopt;
    }
    ULONG value = 0;
    for (const char c : text.substr(2))
    {
        const int digit = HexDigit(c);
        if (digit < 0)
        {
            return std::nullopt;
        }
        value = value << 4 | static_cast<ULONG>(digit);
    }
    return value;
}

std::string HexText(ULONG value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    do
    {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

struct DosAttribLayout
{
    std::string_view text;     // before the first zero byte
    std::uint16_t version = 0; // 0: no binary record
    std::size_t fields = 0;    // where the version's fields start
    std::size_t attributes = std::string_view::npos;
    std::size_t flags = std::string_view::npos; // the valid flags, where the version has them
};

bool Holds(std::string_view value, std::size_t at)
{
    return at != std::string_view::npos && at <= value.size() && value.size() - at >= 4;
}

DosAttribLayout LayoutOf(std::string_view value)
{
    DosAttribLayout layout;
    const std::size_t zero = value.find('\0');
    layout.text = value.substr(0, zero);
    if (zero == std::string_view::npos)
    {
        return layout;
    }
    const std::size_t header = AlignUp(zero + 1, 2);
    if (!Holds(value, header) || ReadU16(value, header) != ReadU16(value, header + 2))
    {
        return layout;
    }
    layout.version = ReadU16(value, header);
    layout.fields = AlignUp(header + 4, 4);
    switch (layout.version)
    {
    case 1:
        layout.attributes = layout.fields;
        break;
    case 2:
        if (Holds(value, layout.fields) && ReadU32(value, layout.fields) != 0)
        {
            layout.attributes = std::size_t{ReadU32(value, layout.fields)} + 4;
        }
        break;
    case 3:
    case 4:
    case 5:
        layout.flags = layout.fields;
        layout.attributes = layout.fields + 4;
        break;
    default:
        break;
    }
    if (!Holds(value, layout.attributes) ||
        (layout.flags != std::string_view::npos && !Holds(value, layout.flags)))
    {
        layout.attributes = std::string_view::npos;
        layout.flags = std::string_view::npos;
    }
    return layout;
}

// ---- where a file system keeps DOS attributes -------------------------------

enum class Store
{
    FatByte,   // FAT_IOCTL_GET_ATTRIBUTES on an open descriptor
    NtfsWord,  // system.ntfs_attrib: 32 bits in host order
    CifsWord,  // user.cifs.dosattrib: likewise
    DosAttrib, // user.DOSATTRIB
};

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr const char* kNtfsAttribName = "system.ntfs_attrib";
constexpr const char* kCifsAttribName = "user.cifs.dosattrib";

// NTFS and SMB have a bit for "no other attribute"; an empty word there
// means "leave unchanged".
constexpr std::uint32_t kAttributeNormal = 0x80;

// statfs f_type values.
constexpr std::uint32_t kMsdosMagic = 0x4d44;     // vfat, msdos
constexpr std::uint32_t kExfatMagic = 0x2011BAB0; // exfat
constexpr std::uint32_t kNtfsMagic = 0x5346544e;  // the old ntfs driver
constexpr std::uint32_t kNtfs3Magic = 0x7366746e; // ntfs3
constexpr std::uint32_t kCifsMagic = 0xFF534D42;
constexpr std::uint32_t kSmb2Magic = 0xFE534D42;
constexpr std::uint32_t kFuseMagic = 0x65735546; // ntfs-3g among others

struct Stores
{
    std::mutex mutex;
    std::map<MountKey, Store> known;
};

Stores& TheStores()
{
    static Stores stores;
    return stores;
}

std::string DirectoryOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return ".";
    }
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

// ntfs-3g answers system.ntfs_attrib for every file; other FUSE file
// systems do not know it.
Store ProbeFuse(const std::string& path)
{
    std::uint32_t word = 0;
    return lgetxattr(path.c_str(), kNtfsAttribName, &word, sizeof word) == sizeof word
               ? Store::NtfsWord
               : Store::DosAttrib;
}

Store StoreOf(const FileAt& file, const FileFacts& facts)
{
    Stores& stores = TheStores();
    {
        std::lock_guard lock(stores.mutex);
        const auto found = stores.known.find(facts.mount);
        if (found != stores.known.end())
        {
            return found->second;
        }
    }
    // A link's own file system is its directory's.
    const std::string probe = IsSymbolicLink(facts) ? DirectoryOf(file.path) : file.path;
    struct statfs info
    {
    };
    if (statfs(probe.c_str(), &info) != 0)
    {
        return Store::DosAttrib;
    }
    Store store = Store::DosAttrib;
    switch (static_cast<std::uint32_t>(info.f_type))
    {
    case kMsdosMagic:
    case kExfatMagic:
        store = Store::FatByte;
        break;
    case kNtfsMagic:
    case kNtfs3Magic:
        store = Store::NtfsWord;
        break;
    case kCifsMagic:
    case kSmb2Magic:
        store = Store::CifsWord;
        break;
    case kFuseMagic:
        store = ProbeFuse(probe);
        break;
    default:
        break;
    }
    std::lock_guard lock(stores.mutex);
    stores.known.emplace(facts.mount, store);
    return store;
}

// Only directories and regular files are ever opened, never following a
// link, and without waiting: a FIFO put in the file's place since it was
// looked at does not block.
int OpenForAttributes(const FileAt& file)
{
    return OpenAt(file.dir, file.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
}

std::optional<ULONG> ReadFatByte(const FileAt& file)
{
    const int fd = OpenForAttributes(file);
    if (fd < 0)
    {
        return std::nullopt;
    }
    std::uint32_t attributes = 0;
    const int rc = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes);
    close(fd);
    return rc == 0 ? std::optional<ULONG>(attributes) : std::nullopt;
}

std::optional<ULONG> ReadWord(const char* path, const char* name)
{
    std::uint32_t word = 0;
    if (lgetxattr(path, name, &word, sizeof word) != sizeof word)
    {
        return std::nullopt;
    }
    return word;
}

std::optional<ULONG> ReadWord(const FileAt& file, const char* name)
{
    std::string value;
    if (GetXattr(file, name, value) != 0 || value.size() != sizeof(std::uint32_t))
    {
        return std::nullopt;
    }
    std::uint32_t word = 0;
    std::memcpy(&word, value.data(), sizeof word);
    return word;
}

std::optional<ULONG> ReadDosAttrib(const FileAt& file, const FileFacts& facts)
{
    if (XattrsUnsupported(facts.mount))
    {
        return std::nullopt;
    }
    std::string value;
    const int error = GetXattr(file, kDosAttribName, value);
    if (error == ENOTSUP)
    {
        NoteXattrsUnsupported(facts.mount);
    }
    return error == 0 ? DecodeDosAttrib(value) : std::nullopt;
}

// Through the list of the file's extended attributes: as costly as reading
// user.DOSATTRIB when there are none, and the list is wanted anyway.
std::optional<ULONG> ReadDosAttribListing(const FileAt& file, const FileFacts& facts,
                                          std::optional<std::string>& names)
{
    if (XattrsUnsupported(facts.mount))
    {
        names.emplace();
        return std::nullopt;
    }
    std::string list;
    const int error = ListXattrs(file, list);
    if (error == ENOTSUP)
    {
        NoteXattrsUnsupported(facts.mount);
        names.emplace();
        return std::nullopt;
    }
    if (error != 0)
    {
        return std::nullopt;
    }
    constexpr std::string_view kEntry{"user.DOSATTRIB\0", sizeof "user.DOSATTRIB"};
    const bool has = list.compare(0, kEntry.size(), kEntry) == 0 ||
                     list.find(std::string(1, '\0').append(kEntry)) != std::string::npos;
    names = std::move(list);
    if (!has)
    {
        return std::nullopt;
    }
    std::string value;
    return GetXattr(file, kDosAttribName, value) == 0 ? DecodeDosAttrib(value) : std::nullopt;
}

std::optional<ULONG> ReadStored(const FileAt& file, const FileFacts& facts,
                                std::optional<std::string>* xattrNames)
{
    if (xattrNames != nullptr && !IsSymbolicLink(facts) && StoreOf(file, facts) == Store::DosAttrib)
    {
        return ReadDosAttribListing(file, facts, *xattrNames);
    }
    if (IsSymbolicLink(facts))
    {
        return std::nullopt;
    }
    switch (StoreOf(file, facts))
    {
    case Store::FatByte:
        return ReadFatByte(file);
    case Store::NtfsWord:
        return ReadWord(file, kNtfsAttribName);
    case Store::CifsWord:
        return ReadWord(file, kCifsAttribName);
    case Store::DosAttrib:
        return ReadDosAttrib(file, facts);
    }
    return std::nullopt;
}

// A file system that has no place for the attributes refuses the change.
APIRET StoreError(int error)
{
    return error == ENOTSUP || error == ENOTTY ? ERROR_ACCESS_DENIED : ErrorFromErrno(error);
}

APIRET WriteFatByte(const FileAt& file, ULONG word)
{
    const int fd = OpenForAttributes(file);
    if (fd < 0)
    {
        return StoreError(errno);
    }
    std::uint32_t attributes = 0;
    int rc = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes);
    if (rc == 0)
    {
        attributes = (attributes & ~kSettableBits) | (word & kSettableBits);
        rc = ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes);
    }
    const int error = errno;
    close(fd);
    return rc == 0 ? NO_ERROR : StoreError(error);
}

APIRET WriteWord(const char* path, const char* name, const FileFacts& facts, ULONG word)
{
    const std::uint32_t old =
        ReadWord(path, name).value_or(IsDirectory(facts) ? FILE_DIRECTORY : 0);
    const std::uint32_t updated = MergeAttributeWord(old, word);
    if (lsetxattr(path, name, &updated, sizeof updated, 0) != 0)
    {
        return StoreError(errno);
    }
    return NO_ERROR;
}

APIRET WriteDosAttrib(const char* path, const FileFacts& facts, ULONG word)
{
    if (XattrsUnsupported(facts.mount))
    {
        return ERROR_ACCESS_DENIED;
    }
    std::string old;
    const int error = GetXattr(path, kDosAttribName, old);
    if (error != 0 && error != ENODATA)
    {
        if (error == ENOTSUP)
        {
            NoteXattrsUnsupported(facts.mount);
        }
        return StoreError(error);
    }
    if (error == ENODATA)
    {
        old.clear();
    }
    const std::string value =
        EncodeDosAttrib(old, word | (IsDirectory(facts) ? FILE_DIRECTORY : 0));
    if (lsetxattr(path, kDosAttribName, value.data(), value.size(), 0) != 0)
    {
        const int failure = errno;
        if (failure == ENOTSUP)
        {
            NoteXattrsUnsupported(facts.mount);
        }
        return StoreError(failure);
    }
    return NO_ERROR;
}

APIRET WriteStored(const FileAt& file, const FileFacts& facts, ULONG word)
{
    if (IsSymbolicLink(facts) || IsSpecial(facts))
    {
        return ERROR_ACCESS_DENIED;
    }
    switch (StoreOf(file, facts))
    {
    case Store::FatByte:
        return WriteFatByte(file, word);
    case Store::NtfsWord:
        return WriteWord(file.path, kNtfsAttribName, facts, word);
    case Store::CifsWord:
        return WriteWord(file.path, kCifsAttribName, facts, word);
    case Store::DosAttrib:
        return WriteDosAttrib(file.path, facts, word);
    }
    return ERROR_ACCESS_DENIED;
}

// Follows a link as chmod does; links never get here.
APIRET SetOwnerWritable(const FileAt& file, const FileFacts& facts, bool writable)
{
    if (IsSymbolicLink(facts))
    {
        return ERROR_ACCESS_DENIED; // a link has no mode of its own
    }
    const mode_t permissions = facts.mode & 07777;
    const mode_t mode = writable ? permissions | S_IWUSR : permissions & ~mode_t{S_IWUSR};
    return fchmodat(file.dir, file.name, mode, 0) == 0 ? NO_ERROR : ErrorFromErrno(errno);
}

} // namespace

std::uint32_t MergeAttributeWord(std::uint32_t old, ULONG attributes)
{
    const std::uint32_t merged =
        (old & ~(kSettableBits | kAttributeNormal)) | (attributes & kSettableBits);
    return merged == 0 ? kAttributeNormal : merged;
}

std::optional<ULONG> DecodeDosAttrib(std::string_view value)
{
    const DosAttribLayout layout = LayoutOf(value);
    if (layout.attributes != std::string_view::npos &&
        (layout.flags == std::string_view::npos ||
         (ReadU32(value, layout.flags) & kDosInfoAttributesValid) != 0))
    {
        return ReadU32(value, layout.attributes);
    }
    return ParseHex(layout.text);
}

std::string EncodeDosAttrib(std::string_view existing, ULONG attributes)
{
    const DosAttribLayout layout = LayoutOf(existing);
    std::string value = HexText(attributes);
    if (layout.attributes == std::string_view::npos || layout.version == 2)
    {
        value.push_back('\0');
        return value;
    }
    if (layout.text.empty())
    {
        value.clear();
    }
    value.push_back('\0');
    value.resize(AlignUp(value.size(), 2), '\0');
    AppendU16(value, layout.version);
    AppendU16(value, layout.version);
    value.resize(AlignUp(value.size(), 4), '\0');
    const std::size_t fields = value.size();
    value.append(existing.substr(layout.fields));
    PutU32(value, fields + (layout.attributes - layout.fields), attributes);
    if (layout.flags != std::string_view::npos)
    {
        const std::size_t flags = fields + (layout.flags - layout.fields);
        PutU32(value, flags, ReadU32(value, flags) | kDosInfoAttributesValid);
    }
    return value;
}

ULONG QueryAttributes(const FileAt& file, std::string_view name, const FileFacts& facts,
                      std::optional<std::string>* xattrNames)
{
    ULONG attributes = 0;
    if (IsDirectory(facts))
    {
        attributes |= FILE_DIRECTORY;
    }
    if (IsDotName(name))
    {
        attributes |= FILE_HIDDEN;
    }
    if (!IsSymbolicLink(facts) && !IsOwnerWritable(facts))
    {
        attributes |= FILE_READONLY;
    }
    if (IsSpecial(facts))
    {
        return attributes | FILE_SYSTEM;
    }
    if (const std::optional<ULONG> stored = ReadStored(file, facts, xattrNames))
    {
        attributes |= *stored & kStoredBits;
    }
    else if (!IsDirectory(facts))
    {
        attributes |= FILE_ARCHIVED;
    }
    return attributes;
}

APIRET SetAttributes(const FileAt& file, std::string_view name, const FileFacts& facts,
                     ULONG attributes)
{
    const ULONG current = QueryAttributes(file, name, facts);
    ULONG wanted = attributes & kSettableBits;
    APIRET result = NO_ERROR;
    const auto note = [&result](APIRET rc)
    {
        if (result == NO_ERROR)
        {
            result = rc;
        }
    };
    if (IsDotName(name) && (wanted & FILE_HIDDEN) == 0)
    {
        note(ERROR_ACCESS_DENIED); // the name itself hides it
        wanted |= FILE_HIDDEN;
    }
    // Writing stored attributes takes write access to the file where they
    // are extended attributes: a file that becomes read-only gets them
    // first, one that stops being read-only after.
    const bool toReadOnly = (wanted & ~current & FILE_READONLY) != 0;
    const bool fromReadOnly = (current & ~wanted & FILE_READONLY) != 0;
    ULONG readOnly = current & FILE_READONLY;
    const auto applyReadOnly = [&]
    {
        const APIRET rc = SetOwnerWritable(file, facts, !toReadOnly);
        note(rc);
        if (rc == NO_ERROR)
        {
            readOnly = wanted & FILE_READONLY;
        }
    };
    if (fromReadOnly)
    {
        applyReadOnly();
    }
    if (((wanted ^ current) & kStoredBits) != 0)
    {
        note(WriteStored(file, facts,
                         (wanted & kStoredBits) | (toReadOnly ? FILE_READONLY : readOnly)));
    }
    if (toReadOnly)
    {
        applyReadOnly();
    }
    return result;
}

} // namespace dosfs
