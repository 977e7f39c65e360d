// The paths that the kernel reports for a process's image and its mapped
// modules, turned into paths the scanner may open, or refused:
//
//   "\Device\HarddiskVolume3\w\a.exe"  (C: is \Device\HarddiskVolume3)  -> "C:\w\a.exe"
//   "\??\C:\w\a.exe", "\\?\C:\w\a.exe"                                  -> "C:\w\a.exe"
//   "\\host\share\a.exe", "\\host@SSL\DavWWWRoot\a.exe", "\Device\Mup\..." -> refused, Remote
//   "\\.\pipe\x", "\\?\GLOBALROOT\Device\Foo\a.exe"                      -> refused, Device
//
// A refused path is never opened: opening a remote one would have the
// elevated scanner authenticate to a host that a worm chose, and a device
// is no file. The run counts the object instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TPathRefusal {
    None,    // a full path on a local drive letter
    NoPath,  // the system gave no path, or one that is not full
    Remote,  // a network path: UNC, WebDAV, a redirector, a network drive letter
    Device,  // a device or a volume that no drive letter names
};

// A drive letter and the NT device it stands for, as QueryDosDeviceW gives
// it ("C" and "\Device\HarddiskVolume3").
struct TDriveDevice {
    wchar_t Letter = 0;
    std::wstring Device;
};

struct TSystemPath {
    std::wstring Exact;                          // drive-letter form, no prefix; empty unless Refusal is None
    TPathRefusal Refusal = TPathRefusal::NoPath;
    std::wstring Refused;                        // the system's text of a refused path, to be shown only
};

// path (Win32 or NT form) in drive-letter form, or refused, by its text
// alone: a drive letter's type is the Win32 side's to check (see
// LocalSystemPath).
TSystemPath ClassifySystemPath(std::wstring_view path, const std::vector<TDriveDevice>& drives);

#ifdef _WIN32
// The drive letters A to Z that name a device now.
std::vector<TDriveDevice> DriveDevices();

// ClassifySystemPath, then the drive's type: a network drive letter is
// Remote, a letter without a root folder a Device.
TSystemPath LocalSystemPath(std::wstring_view path, const std::vector<TDriveDevice>& drives);

// The image path that the kernel keeps for process (opened with at least
// PROCESS_QUERY_LIMITED_INFORMATION); it is the name the image was started
// by, which a later rename does not change.
TSystemPath ProcessImagePath(void* process, const std::vector<TDriveDevice>& drives);

// The file mapped at address in process, by its name now, as the memory
// manager gives it (GetMappedFileNameW); NoPath where nothing is mapped.
TSystemPath MappedFilePath(void* process, std::uint64_t address, const std::vector<TDriveDevice>& drives);
#endif
