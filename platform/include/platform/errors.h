// Return codes of the base-service calls.
#pragma once

#include "platform/types.h"

inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_INVALID_FUNCTION = 1;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_BAD_FORMAT = 11;
inline constexpr APIRET ERROR_INVALID_DATA = 13;
inline constexpr APIRET ERROR_INVALID_DRIVE = 15;
inline constexpr APIRET ERROR_NOT_SAME_DEVICE = 17;
inline constexpr APIRET ERROR_NO_MORE_FILES = 18;
inline constexpr APIRET ERROR_WRITE_PROTECT = 19;
inline constexpr APIRET ERROR_NOT_READY = 21;
inline constexpr APIRET ERROR_BAD_LENGTH = 24;
inline constexpr APIRET ERROR_NOT_DOS_DISK = 26;
inline constexpr APIRET ERROR_GEN_FAILURE = 31;
inline constexpr APIRET ERROR_SHARING_VIOLATION = 32;
inline constexpr APIRET ERROR_SHARING_BUFFER_EXCEEDED = 36;
inline constexpr APIRET ERROR_NOT_SUPPORTED = 50;
inline constexpr APIRET ERROR_FILE_EXISTS = 80;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_DRIVE_LOCKED = 108;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_DISK_FULL = 112;
inline constexpr APIRET ERROR_NO_MORE_SEARCH_HANDLES = 113;
inline constexpr APIRET ERROR_INVALID_NAME = 123;
inline constexpr APIRET ERROR_INVALID_LEVEL = 124;
inline constexpr APIRET ERROR_INVALID_MODULETYPE = 190;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr APIRET ERROR_INVALID_EA_NAME = 254;
inline constexpr APIRET ERROR_EA_LIST_INCONSISTENT = 255;
inline constexpr APIRET ERROR_DIRECTORY = 267;
inline constexpr APIRET ERROR_EAS_NOT_SUPPORTED = 282;
inline constexpr APIRET ERROR_NOT_OWNER = 288;
inline constexpr APIRET ERROR_SEM_BUSY = 301;
inline constexpr APIRET ERROR_INVALID_THREADID = 309;
inline constexpr APIRET ERROR_MR_MSG_TOO_LONG = 316;
inline constexpr APIRET ERROR_MR_MID_NOT_FOUND = 317;
inline constexpr APIRET ERROR_MR_UN_ACC_MSGF = 318;
inline constexpr APIRET ERROR_INVALID_FREQUENCY = 395;
inline constexpr APIRET ERROR_TIMEOUT = 640;
inline constexpr APIRET ERROR_RESOURCE_NOT_FOUND = 1000;
