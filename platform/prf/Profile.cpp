// The profile calls. The user and system profiles are user.ini and system.ini
// in the configuration folder until PrfReset names other files; PrfOpenProfile
// hands out handles for any other file. HINI_PROFILE reads the user profile,
// then the system profile, and writes the user profile.
//
// Application and key names are one byte or more: an empty name could not
// appear in a list of names, where the empty name ends the list. A file name
// that begins with '/' is a native path; any other is a DOS path.
//
// Anchor blocks are accepted unchecked until the window system hands them out.
#include "dos/Config.h"
#include "dos/Namespace.h"
#include "platform/errors.h"
#include "platform/prf.h"
#include "prf/ProfileFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace
{

constexpr char UserProfileName[] = "/user.ini";
constexpr char SystemProfileName[] = "/system.ini";
constexpr HINI FirstOpenedHandle = 0x10000001;

struct Location
{
    std::string path;
    bool createFolder; // the configuration folder is made on the first write
};

struct Store
{
    std::mutex mutex;
    prf::ProfileFiles files;
    std::string userPath; // empty: the configuration folder's file
    std::string systemPath;
    std::map<HINI, std::string> opened;
    HINI nextHandle = FirstOpenedHandle;
};

// Never destroyed, so that a call made while the process exits still finds it.
Store& TheStore()
{
    static Store* store = new Store;
    return *store;
}

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept
{
    try
    {
        Store& store = TheStore();
        std::lock_guard lock(store.mutex);
        return body(store);
    }
    catch (...)
    {
        return failure;
    }
}

Location DefaultUserLocation()
{
    return {ConfigDirectory() + UserProfileName, true};
}

Location DefaultSystemLocation()
{
    return {ConfigDirectory() + SystemProfileName, true};
}

Location UserLocation(const Store& store)
{
    return store.userPath.empty() ? DefaultUserLocation() : Location{store.userPath, false};
}

Location SystemLocation(const Store& store)
{
    return store.systemPath.empty() ? DefaultSystemLocation() : Location{store.systemPath, false};
}

// Where a handle reads, in order; nothing for a handle that is not open.
std::vector<Location> ReadLocations(const Store& store, HINI hini)
{
    if (hini == HINI_PROFILE)
    {
        return {UserLocation(store), SystemLocation(store)};
    }
    if (hini == HINI_USERPROFILE)
    {
        return {UserLocation(store)};
    }
    if (hini == HINI_SYSTEMPROFILE)
    {
        return {SystemLocation(store)};
    }
    auto found = store.opened.find(hini);
    if (found == store.opened.end())
    {
        return {};
    }
    return {Location{found->second, false}};
}

std::optional<Location> WriteLocation(const Store& store, HINI hini)
{
    if (hini == HINI_PROFILE)
    {
        return UserLocation(store);
    }
    std::vector<Location> locations = ReadLocations(store, hini);
    if (locations.empty())
    {
        return std::nullopt;
    }
    return locations.front();
}

bool IsName(PCSZ name)
{
    return name != nullptr && name[0] != '\0';
}

enum class Found
{
    Yes,
    No,
    Failed
};

void AddName(std::vector<std::string>& names, const std::string& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
    {
        names.push_back(name);
    }
}

// Each name with its zero byte, and one more zero byte.
std::string NameList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
    {
        list.append(name);
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}

Found ApplicationList(Store& store, const std::vector<Location>& locations, std::string& bytes)
{
    std::vector<std::string> names;
    for (const Location& location : locations)
    {
        const prf::Document* document = store.files.Read(location.path);
        if (document == nullptr)
        {
            return Found::Failed;
        }
        for (const prf::Application& application : document->applications)
        {
            AddName(names, application.name);
        }
    }
    bytes = NameList(names);
    return Found::Yes;
}

Found KeyList(Store& store, const std::vector<Location>& locations, PCSZ app, std::string& bytes)
{
    std::vector<std::string> names;
    bool known = false;
    for (const Location& location : locations)
    {
        const prf::Document* document = store.files.Read(location.path);
        if (document == nullptr)
        {
            return Found::Failed;
        }
        if (const prf::Application* application = document->FindApplication(app))
        {
            known = true;
            for (const prf::Value& value : application->values)
            {
                AddName(names, value.key);
            }
        }
    }
    if (!known)
    {
        return Found::No;
    }
    bytes = NameList(names);
    return Found::Yes;
}

Found ValueOf(Store& store, const std::vector<Location>& locations, PCSZ app, PCSZ key,
              std::string& bytes)
{
    for (const Location& location : locations)
    {
        const prf::Document* document = store.files.Read(location.path);
        if (document == nullptr)
        {
            return Found::Failed;
        }
        if (const std::string* value = document->Find(app, key))
        {
            bytes = *value;
            return Found::Yes;
        }
    }
    return Found::No;
}

// The bytes of a value; with a null key the list of the application's keys,
// with a null application the list of applications.
Found Lookup(Store& store, HINI hini, PCSZ app, PCSZ key, std::string& bytes)
{
    const std::vector<Location> locations = ReadLocations(store, hini);
    if (locations.empty())
    {
        return Found::Failed;
    }
    Found found = Found::No;
    if (app == nullptr)
    {
        found = ApplicationList(store, locations, bytes);
    }
    else if (!IsName(app))
    {
        return Found::No;
    }
    else if (key == nullptr)
    {
        found = KeyList(store, locations, app, bytes);
    }
    else if (IsName(key))
    {
        found = ValueOf(store, locations, app, key, bytes);
    }
    if (found == Found::Yes && bytes.size() > std::numeric_limits<ULONG>::max())
    {
        return Found::Failed;
    }
    return found;
}

// Nothing to remove is success, and needs no folder, lock or file.
bool IsAbsent(Store& store, const Location& location, PCSZ app, PCSZ key)
{
    const prf::Document* document = store.files.Read(location.path);
    if (document == nullptr)
    {
        return false;
    }
    return key == nullptr ? document->FindApplication(app) == nullptr
                          : document->Find(app, key) == nullptr;
}

// No bytes remove the key; no key removes the application.
BOOL Write(Store& store, HINI hini, PCSZ app, PCSZ key, std::optional<std::string_view> bytes)
{
    const std::optional<Location> location = WriteLocation(store, hini);
    if (!location || !IsName(app) || (key != nullptr && !IsName(key)))
    {
        return FALSE;
    }
    const std::string application(app);
    if (key == nullptr || !bytes)
    {
        if (IsAbsent(store, *location, app, key))
        {
            return TRUE;
        }
        const std::optional<std::string> name =
            key == nullptr ? std::nullopt : std::optional<std::string>(key);
        return store.files.Change(location->path, false,
                                  [&](prf::Document& document) {
                                      return name ? document.Remove(application, *name)
                                                  : document.RemoveApplication(application);
                                  });
    }
    const std::string name(key);
    return store.files.Change(location->path, location->createFolder,
                              [&](prf::Document& document)
                              { return document.Set(application, name, *bytes); });
}

// The bytes with a zero byte at the end, as many as fit; the last one copied
// is always a zero byte.
ULONG CopyText(std::string bytes, PVOID buffer, ULONG cb)
{
    if (bytes.empty() || bytes.back() != '\0')
    {
        bytes.push_back('\0');
    }
    const std::size_t n = std::min<std::size_t>(bytes.size(), cb);
    auto* out = static_cast<char*>(buffer);
    std::memcpy(out, bytes.data(), n);
    out[n - 1] = '\0';
    return static_cast<ULONG>(n);
}

// A decimal number at the start of the text, after blanks; the fallback when
// there is none or it does not fit.
LONG ParseLong(std::string_view text, LONG fallback)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    {
        ++i;
    }
    const std::size_t firstDigit = i;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > std::int64_t(std::numeric_limits<LONG>::max()) + 1)
        {
            return fallback;
        }
    }
    if (i == firstDigit)
    {
        return fallback;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<LONG>::max())
    {
        return fallback;
    }
    return static_cast<LONG>(value);
}

bool FolderExists(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A native path as given, or a DOS path resolved; its folder must exist.
std::optional<std::string> NativeProfilePath(PCSZ name)
{
    if (!IsName(name))
    {
        return std::nullopt;
    }
    std::string native;
    if (name[0] == '/')
    {
        native = name;
    }
    else if (dosfs::ToNative(name, dosfs::Resolve::ParentExists, native) != NO_ERROR)
    {
        return std::nullopt;
    }
    if (native.empty() || native.back() == '/' || !FolderExists(native))
    {
        return std::nullopt;
    }
    return native;
}

// The DOS path when the file lies on a drive, else the native path.
std::string ShownName(const std::string& native)
{
    std::string dos;
    return dosfs::ToDos(native, dos) == NO_ERROR ? dos : native;
}

// The file a reset names; empty for the configuration folder's own file (by
// its native or its DOS name), which the profile then follows again, and whose
// folder need not exist yet.
std::optional<std::string> ResetPath(PCSZ name, const std::string& defaultPath)
{
    if (IsName(name) && (defaultPath == name || ShownName(defaultPath) == name))
    {
        return std::string();
    }
    std::optional<std::string> native = NativeProfilePath(name);
    if (native && *native == defaultPath)
    {
        native->clear();
    }
    return native;
}

// A size query with 0, else the name as far as it fits, terminated; the size
// needed (terminator included) comes back either way.
bool FillName(const std::string& name, ULONG& cch, PSZ buffer)
{
    const std::size_t needed = name.size() + 1;
    if (needed > std::numeric_limits<ULONG>::max())
    {
        return false;
    }
    if (cch == 0)
    {
        cch = static_cast<ULONG>(needed);
        return true;
    }
    if (buffer == nullptr)
    {
        return false;
    }
    const std::size_t n = std::min<std::size_t>(name.size(), cch - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    const bool fits = cch >= needed;
    cch = static_cast<ULONG>(needed);
    return fits;
}

bool IsInUse(const Store& store, const std::string& path)
{
    return path == UserLocation(store).path || path == SystemLocation(store).path ||
           std::any_of(store.opened.begin(), store.opened.end(),
                       [&](const auto& entry) { return entry.second == path; });
}

HINI NewHandle(Store& store)
{
    while (store.nextHandle == HINI_PROFILE || store.nextHandle == HINI_USERPROFILE ||
           store.nextHandle == HINI_SYSTEMPROFILE || store.opened.contains(store.nextHandle))
    {
        ++store.nextHandle;
    }
    return store.nextHandle++;
}

} // namespace

BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG pcb)
{
    return Guarded(FALSE,
                   [&](Store& store) -> BOOL
                   {
                       std::string bytes;
                       if (pcb == nullptr || Lookup(store, hini, app, key, bytes) != Found::Yes)
                       {
                           return FALSE;
                       }
                       *pcb = static_cast<ULONG>(bytes.size());
                       return TRUE;
                   });
}

// A buffer that is too small gets what fits, and the call reports FALSE: the
// value was not read.
BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG pcb)
{
    return Guarded(FALSE,
                   [&](Store& store) -> BOOL
                   {
                       std::string bytes;
                       if (pcb == nullptr || (buffer == nullptr && *pcb != 0) ||
                           Lookup(store, hini, app, key, bytes) != Found::Yes)
                       {
                           return FALSE;
                       }
                       const std::size_t n = std::min<std::size_t>(bytes.size(), *pcb);
                       if (n != 0)
                       {
                           std::memcpy(buffer, bytes.data(), n);
                       }
                       *pcb = static_cast<ULONG>(n);
                       return n == bytes.size() ? TRUE : FALSE;
                   });
}

BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, PVOID data, ULONG cb)
{
    return Guarded(FALSE,
                   [&](Store& store)
                   {
                       std::optional<std::string_view> bytes;
                       if (data != nullptr && cb != 0)
                       {
                           bytes = std::string_view(static_cast<const char*>(data), cb);
                       }
                       return Write(store, hini, app, key, bytes);
                   });
}

// A value that cannot be had (missing, or the profile unreadable) gives the
// default; a list of names never does.
ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultText, PVOID buffer, ULONG cb)
{
    return Guarded(ULONG(0),
                   [&](Store& store) -> ULONG
                   {
                       if (buffer == nullptr || cb == 0 || ReadLocations(store, hini).empty())
                       {
                           return 0;
                       }
                       std::string bytes;
                       const Found found = Lookup(store, hini, app, key, bytes);
                       if (found == Found::Yes)
                       {
                           return CopyText(std::move(bytes), buffer, cb);
                       }
                       const bool isValue = app != nullptr && key != nullptr;
                       if (!isValue || defaultText == nullptr)
                       {
                           return 0;
                       }
                       return CopyText(defaultText, buffer, cb);
                   });
}

// The text is stored with its zero byte.
BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text)
{
    return Guarded(FALSE,
                   [&](Store& store)
                   {
                       std::optional<std::string_view> bytes;
                       if (text != nullptr)
                       {
                           bytes = std::string_view(text, std::strlen(text) + 1);
                       }
                       return Write(store, hini, app, key, bytes);
                   });
}

// The decimal number that the value's text begins with; the default when
// there is none, it does not fit, or the key is missing.
LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue)
{
    return Guarded(defaultValue,
                   [&](Store& store)
                   {
                       std::string bytes;
                       if (app == nullptr || key == nullptr ||
                           Lookup(store, hini, app, key, bytes) != Found::Yes)
                       {
                           return defaultValue;
                       }
                       const std::string_view text(bytes.c_str());
                       return ParseLong(text, defaultValue);
                   });
}

HINI PrfOpenProfile(HAB, PCSZ fileName)
{
    return Guarded(HINI(0),
                   [&](Store& store) -> HINI
                   {
                       const std::optional<std::string> path = NativeProfilePath(fileName);
                       if (!path || !store.files.Create(*path) ||
                           store.files.Read(*path) == nullptr)
                       {
                           return 0;
                       }
                       const HINI handle = NewHandle(store);
                       store.opened.emplace(handle, *path);
                       return handle;
                   });
}

BOOL PrfCloseProfile(HINI hini)
{
    return Guarded(FALSE,
                   [&](Store& store) -> BOOL
                   {
                       auto found = store.opened.find(hini);
                       if (found == store.opened.end())
                       {
                           return FALSE;
                       }
                       const std::string path = found->second;
                       store.opened.erase(found);
                       if (!IsInUse(store, path))
                       {
                           store.files.Forget(path);
                       }
                       return TRUE;
                   });
}

BOOL PrfQueryProfile(HAB, PRFPROFILE* profile)
{
    return Guarded(FALSE,
                   [&](Store& store) -> BOOL
                   {
                       if (profile == nullptr)
                       {
                           return FALSE;
                       }
                       const bool user = FillName(ShownName(UserLocation(store).path),
                                                  profile->cchUserName, profile->pszUserName);
                       const bool system = FillName(ShownName(SystemLocation(store).path),
                                                    profile->cchSysName, profile->pszSysName);
                       return user && system ? TRUE : FALSE;
                   });
}

// The names are read up to their zero bytes; the lengths are not used. Naming
// the configuration folder's own files undoes an earlier reset.
BOOL PrfReset(HAB, PRFPROFILE* profile)
{
    return Guarded(FALSE,
                   [&](Store& store) -> BOOL
                   {
                       if (profile == nullptr)
                       {
                           return FALSE;
                       }
                       const Location defaults[] = {DefaultUserLocation(), DefaultSystemLocation()};
                       const auto user = ResetPath(profile->pszUserName, defaults[0].path);
                       const auto system = ResetPath(profile->pszSysName, defaults[1].path);
                       if (!user || !system ||
                           store.files.Read(user->empty() ? defaults[0].path : *user) == nullptr ||
                           store.files.Read(system->empty() ? defaults[1].path : *system) ==
                               nullptr)
                       {
                           return FALSE;
                       }
                       const std::string oldUser = UserLocation(store).path;
                       const std::string oldSystem = SystemLocation(store).path;
                       store.userPath = *user;
                       store.systemPath = *system;
                       for (const std::string& path : {oldUser, oldSystem})
                       {
                           if (!IsInUse(store, path))
                           {
                               store.files.Forget(path);
                           }
                       }
                       return TRUE;
                   });
}
