// The kernel's paths in drive-letter form, or refused, by their text: a
// table of the forms the system gives and the ones a worm could make it give.
#include <gtest/gtest.h>

#include <cwchar>

#include "process/system_path.h"

namespace {

// Maps each drive letter to its device name. Volumes 3 and 12 let the cases check that a device
// name must end at a backslash, so HarddiskVolume31 is not volume 3.
const std::vector<TDriveDevice> DRIVES = {{L'C', L"\\Device\\HarddiskVolume3"}, {L'D', L"\\Device\\CdRom0"},
                                          {L'Z', L"\\Device\\HarddiskVolume12"}};

TEST(ClassifySystemPath, LocalDrivePathsOnlyEverythingElseRefused)
{
    // Short aliases for the refusal values, so each row of the table fits on one line.
    constexpr TPathRefusal None = TPathRefusal::None, NoPath = TPathRefusal::NoPath, Remote = TPathRefusal::Remote,
                           Device = TPathRefusal::Device;
    // Each case gives the system's text, the refusal it should get, and the drive-letter path it
    // should come back as, which is empty when the path is refused.
    const struct {
        const wchar_t* path;
        TPathRefusal refusal;
        const wchar_t* exact;
    } cases[] = {
        {L"C:\\a.exe", None, L"C:\\a.exe"},
        {L"c:\\w\\a.exe", None, L"c:\\w\\a.exe"},
        {L"\\\\?\\C:\\a.exe", None, L"C:\\a.exe"},
        {L"\\\\.\\C:\\a.exe", None, L"C:\\a.exe"},
        {L"\\??\\C:\\windows\\system32\\kernel32.dll", None, L"C:\\windows\\system32\\kernel32.dll"},
        {L"\\Device\\HarddiskVolume3\\w\\a.exe", None, L"C:\\w\\a.exe"},
        {L"\\device\\harddiskvolume3\\w\\a.exe", None, L"C:\\w\\a.exe"},
        // Volume 3 is no prefix of volume 12's name: the device must end there.
        {L"\\Device\\HarddiskVolume12\\a.exe", None, L"Z:\\a.exe"},
        {L"\\Device\\HarddiskVolume31\\a.exe", Device, L""},
        {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\a.exe", None, L"C:\\a.exe"},
        {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume7\\a.exe", Device, L""},
        {L"\\\\?\\GLOBALROOT\\Device\\Mup\\host\\s\\a.exe", Remote, L""},
        {L"\\\\host\\s\\a.exe", Remote, L""},
        {L"\\\\host@SSL\\DavWWWRoot\\a.exe", Remote, L""},
        {L"\\\\host@8080\\DavWWWRoot\\a.exe", Remote, L""},
        {L"//host/s/a.exe", Remote, L""},
        {L"\\\\?\\UNC\\host\\s\\a.exe", Remote, L""},
        {L"\\??\\UNC\\host\\s\\a.exe", Remote, L""},
        {L"\\Device\\Mup\\host\\s\\a.exe", Remote, L""},
        {L"\\Device\\LanmanRedirector\\;Z:0\\host\\s\\a.exe", Remote, L""},
        {L"\\Device\\WebDavRedirector\\host\\a.exe", Remote, L""},
        {L"\\\\.\\pipe\\x", Device, L""},
        {L"\\\\.\\PhysicalDrive0", Device, L""},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\a.exe", Device, L""},
        {L"\\Device\\NamedPipe\\x", Device, L""},
        {L"\\Device\\HarddiskVolume3", Device, L""},
        {L"", NoPath, L""},
        {L"a.exe", NoPath, L""},
        {L"C:a.exe", NoPath, L""},
        {L"\\w\\a.exe", NoPath, L""},
    };
    for (const auto& c : cases) {
        const TSystemPath checked = ClassifySystemPath(c.path, DRIVES);
        // Narrows each character, for the failure message only. Every case is ASCII, so the
        // narrowing keeps the text as it was.
        const std::string shown(c.path, c.path + std::wcslen(c.path));
        EXPECT_EQ(checked.Refusal, c.refusal) << shown;
        // An accepted path keeps the case the system gave it. For example, "c:\\w\\a.exe" stays
        // lower case, while a device path comes back with its table letter, as in C:\\w\\a.exe.
        EXPECT_TRUE(checked.Exact == c.exact) << shown;
        // A refused path keeps the system's text, to be shown.
        EXPECT_TRUE(checked.Refused == (c.refusal == None ? L"" : c.path)) << shown;
    }
}

// With no drive table, or with an entry whose device name is empty, no device path maps and the
// path is refused as Device. A path that already has a drive letter needs no table.
TEST(ClassifySystemPath, WithoutDrivesNoDevicePathMaps)
{
    EXPECT_EQ(ClassifySystemPath(L"\\Device\\HarddiskVolume3\\a.exe", {}).Refusal, TPathRefusal::Device);
    EXPECT_EQ(ClassifySystemPath(L"\\Device\\HarddiskVolume3\\a.exe", {{L'C', L""}}).Refusal, TPathRefusal::Device);
    EXPECT_EQ(ClassifySystemPath(L"C:\\a.exe", {}).Refusal, TPathRefusal::None);
}

}  // namespace
