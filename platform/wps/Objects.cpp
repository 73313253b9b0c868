// Desktop objects through GIO: a handle stands for a native path; opening
// launches the default application of the file's content type, deleting
// moves the file to the freedesktop trash.
#include "common/HandleTable.h"
#include "dos/Namespace.h"
#include "platform/dos.h"
#include "platform/wps.h"
#include "pm/WindowManager.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

struct DesktopObject
{
    std::string nativePath;
};

platform::HandleTable<DesktopObject>& Objects()
{
    static platform::HandleTable<DesktopObject> objects(platform::HandleKind::Other);
    return objects;
}

// One handle per path, so that asking again for the same file reuses it.
std::mutex& HandlesLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, HOBJECT>& HandlesByPath()
{
    static std::map<std::string, HOBJECT> handles;
    return handles;
}

bool Exists(const std::string& nativePath)
{
    struct stat facts
    {
    };
    return lstat(nativePath.c_str(), &facts) == 0;
}

// The object's path while its file is still there.
bool LivePath(HOBJECT hobj, std::string& nativePath)
{
    std::shared_ptr<DesktopObject> object = Objects().Find(hobj);
    if (!object || !Exists(object->nativePath))
    {
        return false;
    }
    nativePath = object->nativePath;
    return true;
}

// "OPEN=DEFAULT", in any case, with or without the closing ';'.
bool IsOpenDefault(std::string_view setup)
{
    constexpr std::string_view kOpenDefault = "OPEN=DEFAULT";
    if (!setup.empty() && setup.back() == ';')
    {
        setup.remove_suffix(1);
    }
    return setup.size() == kOpenDefault.size() &&
           strncasecmp(setup.data(), kOpenDefault.data(), kOpenDefault.size()) == 0;
}

bool OpenWithDefaultApplication(const std::string& nativePath)
{
    GFile* file = g_file_new_for_path(nativePath.c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* error = nullptr;
    // The application is spawned detached: it outlives us and is not ours to
    // reap.
    const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    g_clear_error(&error);
    return launched != FALSE;
}

std::string FolderOf(const std::string& nativePath)
{
    const std::size_t slash = nativePath.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/")
                                                    : nativePath.substr(0, slash);
}

bool IsFixedInPlace(const std::string& nativePath)
{
    const int fd = open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    int flags = 0;
    const bool fixed =
        ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    close(fd);
    return fixed;
}

// Whether the file could not be removed from its folder by any means, so
// that the trash is not what refused it.
bool CannotLeaveFolder(const std::string& nativePath)
{
    const std::string folder = FolderOf(nativePath);
    struct statvfs disk
    {
    };
    struct stat folderFacts
    {
    };
    struct stat fileFacts
    {
    };
    if (access(folder.c_str(), W_OK | X_OK) != 0 ||
        (statvfs(folder.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0))
    {
        return true;
    }
    const bool stickyForOthers =
        stat(folder.c_str(), &folderFacts) == 0 && (folderFacts.st_mode & S_ISVTX) != 0 &&
        geteuid() != 0 && folderFacts.st_uid != geteuid() &&
        lstat(nativePath.c_str(), &fileFacts) == 0 && fileFacts.st_uid != geteuid();
    return stickyForOthers || IsFixedInPlace(nativePath);
}

// PMERR_OK when the file went to the trash, else why not.
ERRORID MoveToTrash(const std::string& nativePath)
{
    GFile* file = g_file_new_for_path(nativePath.c_str());
    GError* error = nullptr;
    const gboolean trashed = g_file_trash(file, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(file);
    if (trashed != FALSE)
    {
        return PMERR_OK;
    }
    if (!Exists(nativePath))
    {
        return PMERR_OBJECT_NOT_FOUND;
    }
    return CannotLeaveFolder(nativePath) ? PMERR_OBJECT_FIXED : PMERR_TRASH_REFUSED;
}

void Forget(HOBJECT hobj)
{
    std::shared_ptr<DesktopObject> object = Objects().Remove(hobj);
    if (!object)
    {
        return;
    }
    std::lock_guard lock(HandlesLock());
    auto& handles = HandlesByPath();
    const auto entry = handles.find(object->nativePath);
    if (entry != handles.end() && entry->second == hobj)
    {
        handles.erase(entry);
    }
}

} // namespace

HOBJECT WinQueryObject(PCSZ pszObjectID)
{
    if (pszObjectID == nullptr || *pszObjectID == '\0')
    {
        return 0;
    }
    std::string nativePath;
    if (dosfs::ToNative(pszObjectID, dosfs::Resolve::Existing, nativePath) != NO_ERROR ||
        !Exists(nativePath))
    {
        return 0;
    }
    std::lock_guard lock(HandlesLock());
    auto& handles = HandlesByPath();
    const auto known = handles.find(nativePath);
    if (known != handles.end() && Objects().Find(known->second))
    {
        return known->second;
    }
    const HOBJECT hobj = Objects().Add(std::make_shared<DesktopObject>(DesktopObject{nativePath}));
    if (hobj != 0)
    {
        handles[nativePath] = hobj;
    }
    return hobj;
}

BOOL WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString)
{
    std::string nativePath;
    if (pszSetupString == nullptr || !IsOpenDefault(pszSetupString) ||
        !LivePath(hObject, nativePath))
    {
        return FALSE;
    }
    return OpenWithDefaultApplication(nativePath) ? TRUE : FALSE;
}

BOOL WinDestroyObject(HOBJECT hObject)
{
    std::string nativePath;
    if (!LivePath(hObject, nativePath))
    {
        pm::SetError(PMERR_OBJECT_NOT_FOUND);
        return FALSE;
    }
    const ERRORID refusal = MoveToTrash(nativePath);
    if (refusal != PMERR_OK)
    {
        pm::SetError(refusal);
        return FALSE;
    }
    Forget(hObject);
    return TRUE;
}
