#include "process/process_record.h"

namespace {

// Ids the system gives its pseudo-processes, which have no executable.
constexpr std::uint32_t kIdleProcessId = 0;
constexpr std::uint32_t kLastSystemProcessId = 9;

// The image path when the kernel gave none: the file of that name in the
// Windows folders, which the memory scan may examine. It need not be the
// process's image; ending the process checks what it runs.
TSystemPath SearchedImagePath(const std::string& name, const TPathSystem& paths)
{
    const std::string found = name.empty() ? "" : SearchByName(name, "", paths);
    if (found.empty()) return {};
    return {paths.WidePath(found), TPathRefusal::None, L""};
}

}  // namespace

TProcessInfo BuildProcessRecord(std::uint32_t pid, const std::string& exeName, TProcessSource& source,
                                const TPathSystem& paths)
{
    TProcessInfo info;
    info.PID = pid;
    info.CreateTime = source.CreationTime(pid);
    info.Name = FileNamePart(exeName, paths);
    TSystemPath image = source.ImagePath(pid);
    info.Modules = source.Modules(pid);
    if (info.Name.empty()) {
        if (pid == kIdleProcessId) info.Name = "[System Idle Process]";
        else if (pid <= kLastSystemProcessId) info.Name = "System";
    }
    // Only a missing path is searched for: a refused one stays refused.
    if (image.Refusal == TPathRefusal::NoPath) image = SearchedImagePath(info.Name, paths);
    info.ExactImagePath = image.Exact;
    info.ImageRefusal = image.Refusal;
    info.RefusedImagePath = image.Refused;
    info.ImagePath = image.Exact.empty() ? "" : paths.ShownPath(image.Exact);
    return info;
}
