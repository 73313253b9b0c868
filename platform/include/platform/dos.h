// Base services: date and time, resources of a module.
#pragma once

#include "platform/errors.h"
#include "platform/types.h"

struct DATETIME
{
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    SHORT timezone; // minutes west of UTC
    UCHAR weekday;  // 0 is Sunday
};

// The current local date and time.
APIRET DosGetDateTime(DATETIME* pdt);

// Resources. Module 0 is the executable; its resource section is the one
// linked into the program (see resfmt.h). The pointer handed out stays valid
// for the life of the process; DosFreeResource only checks it.
APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb);
APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb);
APIRET DosFreeResource(PVOID pb);
