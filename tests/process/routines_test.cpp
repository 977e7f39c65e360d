// The Win32 side of the path chain and the privileges.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/handle.h"
#include "process/process_routines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_environment.h"

namespace {

// Every text of the environment block, however long.
std::vector<std::string> WholeEnvironment()
{
    std::vector<std::string> texts;
    const TEnvironmentBlock block(GetEnvironmentStringsA());
    // Each step moves past one text and its zero, stopping at the empty text that ends the block.
    for (const char* text = block.Get(); *text; text += texts.back().size() + 1) texts.emplace_back(text);
    return texts;
}

void SetFileYear(const std::string& path, WORD year)
{
    // This is noon on June 15 of the given year, in SYSTEMTIME field order: year, month, day of
    // week, day, hour.
    const SYSTEMTIME date{year, 6, 0, 15, 12, 0, 0, 0};
    FILETIME time;
    ASSERT_TRUE(SystemTimeToFileTime(&date, &time));
    // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs.
    const TFileHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       0, nullptr));
    ASSERT_TRUE(file);
    // Only the last-write time is set, so creation and access times stay as they were.
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &time));
}

TEST(Win32PathSystem, AnExistingFileIsNoFolderWhateverItsDate)
{
    const TTempDir dir;
    const TWin32PathSystem system;
    const struct {
        const char* name;
        WORD year;  // 0: left as written
        bool expected;
    } cases[] = {{"now.exe", 0, true},         {"y1980.exe", 1980, true}, {"y2107.exe", 2107, true},
                 {"y1975.exe", 1975, true},    {"y1979.exe", 1979, true}, {"y2108.exe", 2108, true},
                 {"y1601.exe", 1601, true}};
    // Every year expects true: 1601 is the earliest year a FILETIME holds, and the others lie on
    // and beyond both sides of 1980 and 2107, so an existing file counts whatever its date.
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, "MZ");
        if (c.year) SetFileYear(path, c.year);
        EXPECT_EQ(system.IsExistingFile(path), c.expected) << c.name;
    }
    EXPECT_FALSE(system.IsExistingFile(dir.Path("missing.exe")));
    EXPECT_FALSE(system.IsExistingFile(dir.Path("")));
    EXPECT_FALSE(system.IsExistingFile(""));
}

TEST(GetEnvironmentList, TheCompleteTextsOfTheBlocksFirst4096Characters)
{
    // A variable too long for the window, so that the block goes past it.
    ASSERT_TRUE(SetEnvironmentVariableA("PURVANE_LONG", std::string(MAX_ENVIRONMENT_WINDOW, 'v').c_str()));
    // This is read after the long variable is set, so both lists see it.
    const std::vector<std::string> whole = WholeEnvironment();
    const std::vector<std::string> listed = GetEnvironmentList();
    std::size_t used = 0, count = 0;
    // It counts the leading texts whose characters plus zero fit in the window, and since the long
    // variable's text alone exceeds the window, the count stops at or before it.
    while (count < whole.size() && used + whole[count].size() + 1 <= MAX_ENVIRONMENT_WINDOW)
        used += whole[count++].size() + 1;
    EXPECT_EQ(listed, std::vector<std::string>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(count)));
    // This shows the block really went past the window.
    EXPECT_LT(listed.size(), whole.size());
    // A null value removes the variable again.
    SetEnvironmentVariableA("PURVANE_LONG", nullptr);
}

TEST(GetWindowsSearchPath, TheWindowsAndSystemFoldersEachFollowedBySemicolon)
{
    char windows[MAX_PATH], system[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    // This is the same form that the fake's WindowsSearchPath returns.
    EXPECT_EQ(GetWindowsSearchPath(), std::string(windows) + ";" + system + ";");
}

TEST(NormalizeModulePath, RealPathsInNativeFormAndByName)
{
    const std::string own = ProgramFolder() + "process_win32_test.exe";
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    // An existing file in native form comes back without the prefix, a bare system module is found
    // in the system folder, and a missing file gives an empty path.
    EXPECT_EQ(NormalizeModulePath("\\??\\" + own), own);
    EXPECT_EQ(NormalizeModulePath("kernel32.dll"), std::string(system) + "\\kernel32.dll");
    EXPECT_EQ(NormalizeModulePath(ProgramFolder() + "missing.dll"), "");
}

// Whether the program's token holds the named privilege enabled.
bool PrivilegeEnabled(const char* name)
{
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
    const TKernelHandle token(opened);
    LUID wanted;
    if (!LookupPrivilegeValueA(nullptr, name, &wanted)) return false;
    DWORD size = 0;
    // The first call passes no buffer and only fills size with the byte count needed.
    GetTokenInformation(token.Get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenPrivileges, buffer.data(), size, &size)) return false;
    const auto& privileges = *reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges.PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = privileges.Privileges[i];
        // LUIDs are compared part by part because the struct has no equality operator.
        if (p.Luid.LowPart == wanted.LowPart && p.Luid.HighPart == wanted.HighPart)
            return (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    // A privilege the token does not hold counts as not enabled.
    return false;
}

TEST(EnablePrivilege, APrivilegeTheTokenHoldsIsEnabledAndAnUnknownOneRefused)
{
    // The debug privilege, which the snapshot asks for, is held by an
    // administrator's token but disabled until enabled.
    EXPECT_TRUE(EnablePrivilege("SeDebugPrivilege"));
    // This checks the token itself, not just the return value of EnablePrivilege.
    EXPECT_TRUE(PrivilegeEnabled("SeDebugPrivilege"));
    EXPECT_FALSE(EnablePrivilege("SeNoSuchPrivilege"));
}

}  // namespace
