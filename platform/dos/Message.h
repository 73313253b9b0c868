// DosGetMessage's answer from a message file that is already read.
#pragma once

#include "platform/dos.h"
#include "platform/msgfmt.h"

namespace dosmsg
{

// The message's text with the insertions of the table, as much of it as fits
// the buffer without cutting a character: NO_ERROR, ERROR_MR_MSG_TOO_LONG
// when cut, or ERROR_MR_MID_NOT_FOUND when the file has no such number. The
// arguments are those of DosGetMessage, already checked.
APIRET CopyMessage(const res::MessageFile& file, PCHAR* pTable, ULONG cTable, PCHAR pBuf,
                   ULONG cbBuf, ULONG msgNumber, PULONG pcbMsg);

} // namespace dosmsg
