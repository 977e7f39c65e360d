#include "process/system_path.h"

#include <windows.h>
#include <psapi.h>

namespace {

// The longest path the system spells, in characters, with its zero.
constexpr DWORD kLongestPath = 32768;

}  // namespace

std::vector<TDriveDevice> DriveDevices()
{
    std::vector<TDriveDevice> drives;
    std::wstring target(kLongestPath, L'\0');
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const wchar_t name[] = {letter, L':', L'\0'};
        // The first of the zero-separated targets is the one in use.
        if (QueryDosDeviceW(name, target.data(), kLongestPath) == 0) continue;
        drives.push_back({letter, std::wstring(target.c_str())});
    }
    return drives;
}

TSystemPath LocalSystemPath(std::wstring_view path, const std::vector<TDriveDevice>& drives)
{
    TSystemPath checked = ClassifySystemPath(path, drives);
    if (checked.Refusal != TPathRefusal::None) return checked;
    const wchar_t root[] = {checked.Exact[0], L':', L'\\', L'\0'};
    const UINT type = GetDriveTypeW(root);
    if (type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN)
        return {L"", type == DRIVE_REMOTE ? TPathRefusal::Remote : TPathRefusal::Device, std::wstring(path)};
    return checked;
}

TSystemPath ProcessImagePath(void* process, const std::vector<TDriveDevice>& drives)
{
    std::wstring buffer(kLongestPath, L'\0');
    // The Win32 form first; a volume without a drive letter may have the
    // native form only.
    for (const DWORD form : {DWORD{0}, DWORD{PROCESS_NAME_NATIVE}}) {
        DWORD length = kLongestPath;
        if (QueryFullProcessImageNameW(process, form, buffer.data(), &length) && length < kLongestPath)
            return LocalSystemPath(std::wstring_view(buffer.data(), length), drives);
    }
    return {};
}

TSystemPath MappedFilePath(void* process, std::uint64_t address, const std::vector<TDriveDevice>& drives)
{
    std::wstring buffer(kLongestPath, L'\0');
    const DWORD length =
        GetMappedFileNameW(process, reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), buffer.data(),
                           kLongestPath);
    // A name as long as the buffer may have been cut.
    if (length == 0 || length >= kLongestPath) return {};
    return LocalSystemPath(std::wstring_view(buffer.data(), length), drives);
}
