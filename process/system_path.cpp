#include "process/system_path.h"

namespace {

// The NT devices of the network redirectors: a path through one is remote
// whichever drive letter, if any, maps it.
constexpr std::wstring_view kRemoteDevices[] = {L"\\Device\\Mup\\", L"\\Device\\LanmanRedirector\\",
                                                L"\\Device\\WebDavRedirector\\", L"\\Device\\RdpDr\\"};

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// True when text begins with prefix, letters compared in upper case and
// "/" taken as "\", as the system takes them in these prefixes.
bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const bool same = IsSeparator(prefix[i]) ? IsSeparator(text[i]) : UpperAscii(text[i]) == UpperAscii(prefix[i]);
        if (!same) return false;
    }
    return true;
}

bool IsFullDrivePath(std::wstring_view path)
{
    return path.size() >= 3 && UpperAscii(path[0]) >= L'A' && UpperAscii(path[0]) <= L'Z' && path[1] == L':' &&
           IsSeparator(path[2]);
}

TSystemPath Refused(std::wstring_view path, TPathRefusal refusal) { return {L"", refusal, std::wstring(path)}; }

TSystemPath OnDrive(std::wstring_view path) { return {std::wstring(path), TPathRefusal::None, L""}; }

// An NT path ("\Device\...") through the drive whose device it begins with.
TSystemPath FromNtDevicePath(std::wstring_view original, std::wstring_view path,
                             const std::vector<TDriveDevice>& drives)
{
    for (const std::wstring_view remote : kRemoteDevices)
        if (StartsWith(path, remote)) return Refused(original, TPathRefusal::Remote);
    for (const TDriveDevice& drive : drives) {
        const std::size_t length = drive.Device.size();
        if (length > 0 && StartsWith(path, drive.Device) && path.size() > length && path[length] == L'\\')
            return OnDrive(std::wstring(1, drive.Letter) + L":" + std::wstring(path.substr(length)));
    }
    return Refused(original, TPathRefusal::Device);
}

}  // namespace

TSystemPath ClassifySystemPath(std::wstring_view path, const std::vector<TDriveDevice>& drives)
{
    if (path.empty()) return Refused(path, TPathRefusal::NoPath);
    if (StartsWith(path, L"\\\\?\\UNC\\") || StartsWith(path, L"\\??\\UNC\\"))
        return Refused(path, TPathRefusal::Remote);
    if (StartsWith(path, L"\\\\?\\GLOBALROOT\\"))
        return FromNtDevicePath(path, path.substr(std::wstring_view(L"\\\\?\\GLOBALROOT").size()), drives);
    // The Win32 device namespaces ("\\?\", "\\.\") and the NT one of the DOS
    // devices ("\??\"): a drive letter after them is a drive path.
    for (const std::wstring_view prefix : {L"\\\\?\\", L"\\\\.\\", L"\\??\\"}) {
        if (!StartsWith(path, prefix)) continue;
        const std::wstring_view rest = path.substr(prefix.size());
        return IsFullDrivePath(rest) ? OnDrive(rest) : Refused(path, TPathRefusal::Device);
    }
    // "\\host\share\...", "\\host@SSL\DavWWWRoot\...".
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return Refused(path, TPathRefusal::Remote);
    if (StartsWith(path, L"\\Device\\")) return FromNtDevicePath(path, path, drives);
    // A relative path, one on the current drive ("\w\a.exe") or relative to
    // a drive's current folder ("C:a.exe") depends on the process that
    // reads it: no full path.
    return IsFullDrivePath(path) ? OnDrive(path) : Refused(path, TPathRefusal::NoPath);
}
