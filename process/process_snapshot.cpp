#include "process/process_snapshot.h"

#include <windows.h>
#include <tlhelp32.h>


#include "common/code_page.h"
#include "common/handle.h"
#include "common/module_export.h"
#include "process/process_record.h"
#include "process/process_routines.h"
#include "process/system_path.h"

namespace {

constexpr DWORD kQueryAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
// NtQueryInformationProcess's class for the creation, exit, kernel and user
// times, and its 32-byte answer.
constexpr ULONG kProcessTimesClass = 4;
struct TKernelUserTimes {
    LARGE_INTEGER CreateTime, ExitTime, KernelTime, UserTime;
};
using TNtQueryInformationProcess = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// The text of a fixed-size character field, up to its zero or its end.
template <typename TChar, std::size_t N>
std::basic_string<TChar> FieldText(const TChar (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length]) ++length;
    return std::basic_string<TChar>(field, length);
}

// A Toolhelp snapshot; a module snapshot that fails with ERROR_BAD_LENGTH
// (the process's module list was changing) is taken again, a few times.
TFileHandle TakeSnapshot(DWORD flags, DWORD pid)
{
    TFileHandle snapshot(CreateToolhelp32Snapshot(flags, pid));
    for (int retry = 0; retry < 8 && !snapshot && GetLastError() == ERROR_BAD_LENGTH; ++retry)
        snapshot.Reset(CreateToolhelp32Snapshot(flags, pid));
    return snapshot;
}

// pid opened for GetMappedFileNameW: with PROCESS_QUERY_INFORMATION, which
// Windows before 8 and Wine require, else with the limited right that
// later Windows accept.
TKernelHandle OpenForMappedNames(DWORD pid)
{
    TKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (!process) process.Reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process;
}

// What the system tells of a process: the kernel's image path, the native
// query, Toolhelp's module list and the memory manager's mapped names.
class TWin32ProcessSource final : public TProcessSource {
public:
    explicit TWin32ProcessSource(std::vector<TDriveDevice> drives)
        : drives_(std::move(drives)), query_(NtdllExport<TNtQueryInformationProcess>("NtQueryInformationProcess"))
    {
    }

    std::uint64_t CreationTime(std::uint32_t pid) override
    {
        const TKernelHandle process(OpenProcess(kQueryAccess, FALSE, pid));
        TKernelUserTimes times{};
        if (!process || !query_ || query_(process.Get(), kProcessTimesClass, &times, sizeof(times), nullptr) < 0)
            return 0;
        return static_cast<std::uint64_t>(times.CreateTime.QuadPart);
    }

    TSystemPath ImagePath(std::uint32_t pid) override
    {
        const TKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        return process ? ProcessImagePath(process.Get(), drives_) : TSystemPath();
    }

    // The list gives each module's base, size and name; the path is that of
    // the file mapped at the base, whatever the list says. A 64-bit build
    // lists the 32-bit modules of a 32-bit process too.
    std::vector<TModuleInfo> Modules(std::uint32_t pid) override
    {
        std::vector<TModuleInfo> modules;
        const TFileHandle snapshot = TakeSnapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid);
        const TKernelHandle process = OpenForMappedNames(pid);
        if (!snapshot) return modules;
        MODULEENTRY32W entry;
        entry.dwSize = sizeof(entry);
        for (BOOL more = Module32FirstW(snapshot.Get(), &entry); more; more = Module32NextW(snapshot.Get(), &entry)) {
            TModuleInfo module;
            module.ModuleName = ExactAnsiSpelling(FieldText(entry.szModule)).value_or("");
            module.BaseAddress = reinterpret_cast<std::uintptr_t>(entry.modBaseAddr);
            module.ImageSize = entry.modBaseSize;
            const TSystemPath mapped = process ? MappedFilePath(process.Get(), module.BaseAddress, drives_) : TSystemPath();
            module.ExactPath = mapped.Exact;
            module.Refusal = mapped.Refusal;
            module.RefusedPath = mapped.Refused;
            // One the code page cannot spell exactly is shown in its short
            // form (see SpellablePath).
            module.ModulePath = mapped.Exact.empty() ? "" : SpellablePath(mapped.Exact);
            modules.push_back(std::move(module));
        }
        return modules;
    }

private:
    const std::vector<TDriveDevice> drives_;
    const TNtQueryInformationProcess query_;
};

}  // namespace

TProcessSnapshot::TProcessSnapshot()
{
    EnablePrivilege("SeDebugPrivilege");
    EnablePrivilege("SeSecurityPrivilege");
}

void TProcessSnapshot::Refresh()
{
    processes_.clear();
    if (!range_.Contains(dtProcesses)) return;
    const TWin32PathSystem paths;
    const TFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    TWin32ProcessSource source(DriveDevices());
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        // A name the code page cannot spell exactly is left empty: a
        // look-alike spelling would lead the search by name to another file.
        const std::string exeName = ExactAnsiSpelling(FieldText(entry.szExeFile)).value_or("");
        processes_.push_back(BuildProcessRecord(entry.th32ProcessID, exeName, source, paths));
    }
}

TProcessInfo TProcessSnapshot::GetProcessInfo(int index) const
{
    return index >= 0 && index < ProcessCount() ? processes_[static_cast<std::size_t>(index)] : TProcessInfo();
}
