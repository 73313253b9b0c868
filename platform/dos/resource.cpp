// Resources of the executable. The resource compiler emits the program's
// resource section as two symbols that the executable links; a program
// without resources leaves them undefined.
#include "platform/dos.h"
#include "platform/resfmt.h"

extern "C"
{
    __attribute__((weak)) extern const unsigned char platform_module_resources[];
    __attribute__((weak)) extern const unsigned long platform_module_resources_size;
}

namespace
{

const res::Section* ExecutableSection()
{
    static const std::optional<res::Section> section = []() -> std::optional<res::Section>
    {
        if (platform_module_resources == nullptr || &platform_module_resources_size == nullptr)
        {
            return std::nullopt;
        }
        auto bytes = reinterpret_cast<const std::byte*>(platform_module_resources);
        return res::Section::Parse(res::Bytes(bytes, platform_module_resources_size));
    }();
    return section ? &*section : nullptr;
}

APIRET FindResource(HMODULE hmod, ULONG idType, ULONG idName, res::Bytes& out)
{
    if (hmod != 0)
    {
        return ERROR_INVALID_HANDLE;
    }
    const res::Section* section = ExecutableSection();
    if (section == nullptr)
    {
        return ERROR_RESOURCE_NOT_FOUND;
    }
    auto found = section->Find(idType, idName);
    if (!found)
    {
        return ERROR_RESOURCE_NOT_FOUND;
    }
    out = *found;
    return NO_ERROR;
}

} // namespace

APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb)
{
    if (ppb == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    res::Bytes bytes;
    APIRET rc = FindResource(hmod, idType, idName, bytes);
    if (rc == NO_ERROR)
    {
        *ppb = const_cast<std::byte*>(bytes.data());
    }
    return rc;
}

APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb)
{
    if (pcb == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    res::Bytes bytes;
    APIRET rc = FindResource(hmod, idType, idName, bytes);
    if (rc == NO_ERROR)
    {
        *pcb = static_cast<ULONG>(bytes.size());
    }
    return rc;
}

APIRET DosFreeResource(PVOID pb)
{
    const res::Section* section = ExecutableSection();
    if (pb == nullptr || section == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    for (const auto& entry : section->Entries())
    {
        if (entry.data.data() == pb)
        {
            return NO_ERROR;
        }
    }
    return ERROR_INVALID_PARAMETER;
}
