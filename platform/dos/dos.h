// The DOS file services the program was written against, on a POSIX host.
//
// The program works in DOS paths ("C:\PROJ\UNIT1.PAS"). A drive table maps
// drive letters to host directories; names are matched without regard to the
// case of ASCII letters. Texts are byte strings; only a-z/A-Z change case.
//
// The one header the program includes; each unit of the layer has its own.
#pragma once

#include "platform/dos/errors.h"       // DOS error codes
#include "platform/dos/drives.h"       // drive table, current directory, host paths
#include "platform/dos/text.h"         // case folding, path parts, expand()
#include "platform/dos/resolution.h"   // lookup without regard to case, ReadBatch
#include "platform/dos/search.h"       // find by pattern, attributes, sizes
#include "platform/dos/handles.h"      // host directories held open for looking in them
#include "platform/dos/disks.h"        // directories, remove, rename, free space
#include "platform/dos/file.h"         // buffered file handles
#include "platform/dos/replacement.h"  // write-then-rename
#include "platform/dos/temporary.h"    // temporary names, the run's journal, private directories
#include "platform/dos/keeping.h"      // files kept aside, names one run at a time works on
#include "platform/dos/faulthook.h"    // where tests make reads and writes fail
