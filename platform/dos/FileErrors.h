// The return code of a file call for the error number of a failed Linux call.
#pragma once

#include "platform/errors.h"
#include "platform/types.h"

#include <new>

namespace dosfs
{

// ENOENT is ERROR_FILE_NOT_FOUND; callers that looked for a directory say
// ERROR_PATH_NOT_FOUND themselves.
APIRET ErrorFromErrno(int error);

// Runs the body of a file call: no exception leaves the call; running out of
// memory is ERROR_NOT_ENOUGH_MEMORY.
template <typename Body>
APIRET Guarded(Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    catch (...)
    {
        return ERROR_GEN_FAILURE;
    }
}

} // namespace dosfs
