// What a search looks for, and where it is looking.
#pragma once

#include "foundation/String.h"
#include "foundation/Time.h"
#include "platform/types.h"

// Check-box fields are 0 or 1. Attribute fields are tri-state: 0 the attribute must be absent,
// 1 it must be present, 2 either. Comparison fields hold '=', '<' or '>'. Until the defaults are
// first set, every field is zero and the comparisons are blank.
struct SearchCriteria
{
    SHORT nameEnabled = 0;
    String patterns; // one or more name patterns separated by '|'
    SHORT dateEnabled = 0;
    SHORT dateYear = 0;
    SHORT dateMonth = 0;
    SHORT dateDay = 0;
    char dateOp = ' ';
    SHORT timeEnabled = 0;
    SHORT timeHour = 0;
    SHORT timeMinute = 0;
    char timeOp = ' ';
    SHORT attrEnabled = 0;
    SHORT attrReadOnly = 0;
    SHORT attrSystem = 0;
    SHORT attrHidden = 0;
    SHORT attrArchive = 0;
    SHORT attrEA = 0; // the file has extended attributes
    SHORT sizeEnabled = 0;
    LONG sizeValue = 0; // bytes
    char sizeOp = ' ';
    SHORT includeSubdirs = 0; // set by the search thread for each start path
    String startPath;         // last typed; during a search, the start path being searched
};

extern SearchCriteria searchCriteria;

// The moment the defaults were last set; the Search page takes its time criterion from it again.
extern TimeValue defaultsTime;

// Takes the current moment as defaultsTime, sets every criterion to its default, the date and
// time to that moment, and lets the next All/None click select all start paths.
void SetSearchDefaults();
