// How one process's record is made from what the system tells of it, in
// this order:
//
//   creation time -> name -> image path from the kernel -> modules -> the
//   pseudo-processes' names -> where the kernel gave no image path at all,
//   the search by name in the Windows folders (path_chain.h)
//
// The creation time comes first, right after the listing gave the id: read
// later, an id that went to a new process meanwhile would give the
// newcomer's time, and ending "this" process would end the newcomer.
// Portable: the Win32 source is in process_snapshot.cpp, fakes in the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "process/path_chain.h"
#include "process/process_snapshot.h"
#include "process/system_path.h"

class TProcessSource {
public:
    virtual ~TProcessSource() = default;
    // 100 ns units since 1601; 0 when it cannot be read.
    virtual std::uint64_t CreationTime(std::uint32_t pid) = 0;
    // The image path that the kernel keeps for pid, checked (system_path.h).
    virtual TSystemPath ImagePath(std::uint32_t pid) = 0;
    // The modules of pid, each with the checked path of the file mapped at
    // its base and that path's shown spelling.
    virtual std::vector<TModuleInfo> Modules(std::uint32_t pid) = 0;
};

// The record of process pid, listed with the executable name exeName
// (empty when it has no exact spelling in the code page).
TProcessInfo BuildProcessRecord(std::uint32_t pid, const std::string& exeName, TProcessSource& source,
                                const TPathSystem& paths);
