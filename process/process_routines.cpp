#include "process/process_routines.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <optional>

#include "common/code_page.h"
#include "common/handle.h"
#include "common/module_export.h"
#include "common/object_path.h"
#include "process/system_path.h"

namespace {

constexpr DWORD kPathBuffer = MAX_PATH;
// At most this many module bases of a process are read: its own list tells
// how many it has.
constexpr DWORD kMostModules = 16384;
// GetProcessInformation's class for the protection level, and the level of
// a process that has none.
constexpr int kProcessProtectionLevelInfo = 7;
constexpr DWORD kProtectionLevelNone = 0xFFFFFFFE;
using TIsProcessCritical = BOOL(WINAPI*)(HANDLE, PBOOL);
using TGetProcessInformation = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

std::uint64_t FileTimeValue(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A folder read by GetWindowsDirectoryA or GetSystemDirectoryA into a
// 260-character buffer; empty when it does not fit or the call fails.
template <typename TRead>
std::string ReadFolder(TRead read)
{
    char buffer[kPathBuffer];
    const UINT length = read(buffer, kPathBuffer);
    return length > 0 && length < kPathBuffer ? std::string(buffer, length) : std::string();
}

// The length of the environment block's part that the program reads: up to
// and including its terminating empty text, at most MAX_ENVIRONMENT_WINDOW.
std::size_t EnvironmentWindowLength(const char* block)
{
    std::size_t length = 0;
    while (length < MAX_ENVIRONMENT_WINDOW) {
        const char c = block[length++];
        if (c == '\0' && (length == 1 || block[length - 2] == '\0')) break;
    }
    return length;
}

BOOL CALLBACK PostCloseToWindowOf(HWND window, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid)) PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

bool WasCreatedAt(HANDLE process, std::uint64_t createTime)
{
    FILETIME creation, exit, kernel, user;
    return GetProcessTimes(process, &creation, &exit, &kernel, &user) && FileTimeValue(creation) == createTime;
}

bool HasExited(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

// WM_CLOSE to the windows of process pid, held open with SYNCHRONIZE and
// PROCESS_TERMINATE, a wait of timeout milliseconds (none when negative),
// then TerminateProcess.
unsigned CloseThenTerminate(HANDLE process, std::uint32_t pid, std::int32_t timeout)
{
    if (timeout >= 0) {
        // Posted, never sent: a hung window cannot block the call.
        EnumWindows(PostCloseToWindowOf, static_cast<LPARAM>(pid));
        if (WaitForSingleObject(process, static_cast<DWORD>(timeout)) == WAIT_OBJECT_0) return TERMINATION_CLOSED;
    }
    return TerminateProcess(process, 0) ? TERMINATION_FORCED : TERMINATION_NOTHING_DONE;
}

// Both forms of CloseAndTerminateProcess; without a creation time the
// process is opened with SYNCHRONIZE | PROCESS_TERMINATE alone.
unsigned EndProcess(std::uint32_t pid, std::optional<std::uint64_t> createTime, std::int32_t timeout)
{
    if (pid == GetCurrentProcessId()) return TERMINATION_NOTHING_DONE;
    const DWORD access = SYNCHRONIZE | PROCESS_TERMINATE | (createTime ? PROCESS_QUERY_LIMITED_INFORMATION : 0);
    const TKernelHandle process(OpenProcess(access, FALSE, pid));
    if (!process || process.Get() == INVALID_HANDLE_VALUE) return TERMINATION_NOTHING_DONE;
    // The open handle keeps the id from going to another process until the
    // function returns, so the windows found below belong to this one.
    if (createTime && !WasCreatedAt(process.Get(), *createTime)) return TERMINATION_NOTHING_DONE;
    return CloseThenTerminate(process.Get(), pid, timeout);
}

// The identity of the file that path, as the system spells it, names now;
// opened for its attributes alone, through the extended-length form.
std::optional<TFileIdentity> IdentityAtExact(const std::wstring& path)
{
    const TFileHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return std::nullopt;
    return IdentityOf(file.Get());
}

// The bases of the modules that process lists, its image first; nothing
// when the list cannot be read.
std::optional<std::vector<HMODULE>> ModuleBases(HANDLE process)
{
    std::vector<HMODULE> bases(256);
    // A list that grows between two calls is read again, with room for it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD room = static_cast<DWORD>(bases.size() * sizeof(HMODULE));
        DWORD needed = 0;
        if (!EnumProcessModulesEx(process, bases.data(), room, &needed, LIST_MODULES_ALL)) return std::nullopt;
        const std::size_t count = needed / sizeof(HMODULE);
        if (needed <= room || bases.size() >= kMostModules) {
            bases.resize(std::min(count, bases.size()));
            return bases;
        }
        bases.resize(std::min<std::size_t>(count, kMostModules));
    }
    return bases;
}

// True when one of the modules of process pid is the file whose identity is
// detected, by the name of the file mapped at its base; nothing when the
// program may not read its module list.
std::optional<bool> RunsFile(std::uint32_t pid, const TFileIdentity& detected)
{
    const TKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) return std::nullopt;
    const std::optional<std::vector<HMODULE>> bases = ModuleBases(process.Get());
    if (!bases) return std::nullopt;
    const std::vector<TDriveDevice> drives = DriveDevices();
    for (const HMODULE base : *bases) {
        const TSystemPath mapped = MappedFilePath(process.Get(), reinterpret_cast<std::uintptr_t>(base), drives);
        if (mapped.Refusal == TPathRefusal::None && IdentityAtExact(mapped.Exact) == detected) return true;
    }
    return false;
}

// IsProcessCritical exists from Windows 8.1; before, no process is taken
// for critical.
bool IsCritical(HANDLE process)
{
    static const auto isCritical = ModuleExport<TIsProcessCritical>(GetModuleHandleA("KERNEL32.DLL"), "IsProcessCritical");
    BOOL critical = FALSE;
    return isCritical && isCritical(process, &critical) && critical;
}

// A protection level, where the system tells it (Windows 8 and later).
bool HasProtectionLevel(HANDLE process)
{
    static const auto getInformation =
        ModuleExport<TGetProcessInformation>(GetModuleHandleA("KERNEL32.DLL"), "GetProcessInformation");
    DWORD level = kProtectionLevelNone;
    return getInformation && getInformation(process, kProcessProtectionLevelInfo, &level, sizeof level) &&
           level != kProtectionLevelNone;
}

}  // namespace

bool TWin32PathSystem::IsExistingFile(const std::string& path) const
{
    WIN32_FIND_DATAA found;
    const TFindHandle search(FindFirstFileA(path.c_str(), &found));
    return search && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> TWin32PathSystem::EnvironmentList() const { return GetEnvironmentList(); }

std::string TWin32PathSystem::WindowsSearchPath() const { return GetWindowsSearchPath(); }

std::wstring TWin32PathSystem::WidePath(const std::string& path) const { return WideFromAnsi(path); }

std::string TWin32PathSystem::ShownPath(const std::wstring& path) const { return SpellablePath(path); }

bool TWin32PathSystem::IsLeadByte(char c) const { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

std::vector<std::string> GetEnvironmentList()
{
    const TEnvironmentBlock block(GetEnvironmentStringsA());
    if (!block) return {};
    return ParseEnvironmentBlock(std::string_view(block.Get(), EnvironmentWindowLength(block.Get())));
}

std::string GetWindowsSearchPath()
{
    return ReadFolder(GetWindowsDirectoryA) + ";" + ReadFolder(GetSystemDirectoryA) + ";";
}

std::string NormalizeModulePath(const std::string& path)
{
    return NormalizeModulePath(path, TWin32PathSystem());
}

TEndOutcome EndProcessRunning(std::uint32_t pid, std::uint64_t createTime, const TFileIdentity& detected,
                              std::int32_t timeout)
{
    if (pid == GetCurrentProcessId()) return TEndOutcome::Failed;
    const TKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER ? TEndOutcome::Gone : TEndOutcome::Failed;
    // Held open, the handle keeps the id to this process until the end: the
    // handles opened below by id are on the same process.
    if (!WasCreatedAt(process.Get(), createTime) || HasExited(process.Get())) return TEndOutcome::Gone;
    const std::optional<bool> runs = RunsFile(pid, detected);
    // A process whose memory an administrator with the debug privilege may
    // not read is protected, or at least not his to end.
    if (!runs) return HasProtectionLevel(process.Get()) ? TEndOutcome::Protected : TEndOutcome::NotRunningTheFile;
    if (!*runs) return TEndOutcome::NotRunningTheFile;
    if (IsCritical(process.Get())) return TEndOutcome::Critical;
    if (HasProtectionLevel(process.Get())) return TEndOutcome::Protected;
    const TKernelHandle terminable(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
    // The right to query it and not to end it: a protected process where
    // the system does not tell its level.
    if (!terminable) return GetLastError() == ERROR_ACCESS_DENIED ? TEndOutcome::Protected : TEndOutcome::Failed;
    if (CloseThenTerminate(terminable.Get(), pid, timeout) != TERMINATION_NOTHING_DONE) return TEndOutcome::Ended;
    return HasExited(terminable.Get()) ? TEndOutcome::Ended : TEndOutcome::Failed;
}

bool EnablePrivilege(const std::string& name)
{
    HANDLE opened = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &opened)) {
        const TKernelHandle token(opened);
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueA(nullptr, name.c_str(), &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
    // AdjustTokenPrivileges reports ERROR_NOT_ALL_ASSIGNED for a privilege
    // that the token does not hold, and success only when it was enabled.
    return GetLastError() == ERROR_SUCCESS;
}

unsigned CloseAndTerminateProcess(std::uint32_t pid, std::int32_t timeout)
{
    return EndProcess(pid, std::nullopt, timeout);
}

unsigned CloseAndTerminateProcess(std::uint32_t pid, std::uint64_t createTime, std::int32_t timeout)
{
    return EndProcess(pid, createTime, timeout);
}

bool EnableFileAccessPrivileges()
{
    const bool backup = EnablePrivilege("SeBackupPrivilege");
    const bool restore = EnablePrivilege("SeRestorePrivilege");
    return backup && restore;
}
