// The process snapshot against running samples and the test program itself.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "common/code_page.h"
#include "process/process_routines.h"
#include "process/process_snapshot.h"
#include "tests/process/sample_processes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_environment.h"

namespace {

// Returns the full path of the running test program as GetModuleFileNameA gives it, in the ANSI
// code page. The string is cut to the length that call reports, so it holds no trailing zero.
std::string OwnExecutable()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

// The records of snapshot whose id is pid.
std::vector<TProcessInfo> RecordsOf(const TProcessSnapshot& snapshot, DWORD pid)
{
    // Collects every matching record, not just the first, so a test can assert that a pid is
    // listed exactly once. It reads only indexes below ProcessCount().
    std::vector<TProcessInfo> found;
    for (int i = 0; i < snapshot.ProcessCount(); ++i)
        if (snapshot.GetProcessInfo(i).PID == pid) found.push_back(snapshot.GetProcessInfo(i));
    return found;
}

// A wide path in upper case, for comparing paths.
std::wstring WideKey(std::wstring path)
{
    // Upper-cases only ASCII a to z and leaves every other character as it is. For example,
    // L"c:\\w\\a.exe" becomes L"C:\\W\\A.EXE", so two paths match only when they differ in ASCII
    // case at most.
    for (wchar_t& c : path)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return path;
}

// True when info lists a module at path, both in its shown and its exact
// spelling, from the kernel and not refused.
bool HasModule(const TProcessInfo& info, const std::string& path)
{
    // The first module whose PathKey matches decides the result. If that module's exact path
    // differs or it carries a refusal, the result is false without looking at later modules.
    for (const TModuleInfo& module : info.Modules)
        if (PathKey(module.ModulePath) == PathKey(path))
            return WideKey(module.ExactPath) == WideKey(WidePath(path)) && module.Refusal == TPathRefusal::None;
    return false;
}

// The record of the only process of snapshot whose id is pid.
TProcessInfo RecordOf(DWORD pid)
{
    // Takes a fresh snapshot on every call and stops at the first match. When no record matches,
    // it adds a non-fatal failure and returns a default record, which the caller's own checks then
    // also fail on.
    TProcessSnapshot snapshot;
    snapshot.Refresh();
    for (int i = 0; i < snapshot.ProcessCount(); ++i)
        if (snapshot.GetProcessInfo(i).PID == pid) return snapshot.GetProcessInfo(i);
    ADD_FAILURE() << "no process " << pid;
    return {};
}

// Checks both forms of the image path. The narrow ImagePath is compared through PathKey, the wide
// ExactImagePath is compared in ASCII upper case against the widened path, and the record must
// have no refusal and no refused text.
void ExpectImage(const TProcessInfo& info, const std::string& path)
{
    EXPECT_EQ(PathKey(info.ImagePath), PathKey(path));
    EXPECT_TRUE(WideKey(info.ExactImagePath) == WideKey(WidePath(path))) << path;
    EXPECT_EQ(info.ImageRefusal, TPathRefusal::None) << path;
    EXPECT_TRUE(info.RefusedImagePath.empty()) << path;
}

// The state of a record read past the end of the list. Its image refusal is NoPath, not None, so
// an absent path reads as refused rather than accepted.
void ExpectEmpty(const TProcessInfo& info)
{
    EXPECT_EQ(info.PID, 0u);
    EXPECT_EQ(info.Name, "");
    EXPECT_EQ(info.ImagePath, "");
    EXPECT_TRUE(info.ExactImagePath.empty());
    EXPECT_EQ(info.ImageRefusal, TPathRefusal::NoPath);
    EXPECT_EQ(info.CreateTime, 0u);
    EXPECT_TRUE(info.Modules.empty());
}

// A snapshot that was never refreshed lists nothing and starts with all three detection kinds in
// range. Index 0 is already out of range for it, so it gives an empty record.
TEST(ProcessSnapshot, ListsNothingBeforeItsFirstRefresh)
{
    const TProcessSnapshot snapshot;
    EXPECT_EQ(snapshot.ProcessCount(), 0);
    EXPECT_TRUE(snapshot.DetectionRange() == TDetectionRange({dtProcesses, dtServices, dtDrivers}));
    ExpectEmpty(snapshot.GetProcessInfo(0));
}

TEST(ProcessSnapshot, ListsItsOwnProcessWithExecutableAndModules)
{
    TProcessSnapshot snapshot;
    snapshot.Refresh();
    const std::vector<TProcessInfo> own = RecordsOf(snapshot, GetCurrentProcessId());
    ASSERT_EQ(own.size(), 1u);
    ExpectImage(own[0], OwnExecutable());
    // The name must equal the part of the executable path after its last backslash. For example,
    // "C:\\t\\x.exe" gives "x.exe".
    EXPECT_EQ(PathKey(own[0].Name), PathKey(OwnExecutable().substr(OwnExecutable().rfind('\\') + 1)));
    EXPECT_TRUE(HasModule(own[0], OwnExecutable()));
    char kernel32[MAX_PATH];
    // Gets kernel32's path as this process loaded it, so the test can check that a system DLL is
    // listed with a path that maps to a drive and is not refused.
    ASSERT_GT(GetModuleFileNameA(GetModuleHandleA("kernel32.dll"), kernel32, MAX_PATH), 0u);
    EXPECT_TRUE(HasModule(own[0], kernel32)) << kernel32;
    EXPECT_GT(own[0].CreateTime, 0u);
}

TEST(ProcessSnapshot, ListsRunningSamplesWithPathsModulesAndCreationTimes)
{
    const std::string folder = SampleFolder();
    const std::string library = folder + "purvane_sample_library.dll";
    // Each TSampleProcess starts its program when it is constructed. The host is given the
    // library's path, in quotes, as its argument so that it loads that DLL.
    TSampleProcess window(folder + "purvane_window_sample.exe");
    TSampleProcess hidden(folder + "purvane_hidden_sample.exe");
    TSampleProcess host(folder + "purvane_library_host.exe", "\"" + library + "\"");
    ASSERT_TRUE(window.Started() && hidden.Started() && host.Started());

    TProcessSnapshot snapshot;
    // Restricting the range to processes alone must still give full records, with modules and
    // creation times.
    snapshot.SetDetectionRange({dtProcesses});
    snapshot.Refresh();
    for (const TSampleProcess* sample : {&window, &hidden, &host}) {
        const std::vector<TProcessInfo> found = RecordsOf(snapshot, sample->Pid());
        ASSERT_EQ(found.size(), 1u) << sample->Pid();
        // The creation time must be the one the sample recorded at its start. That time is what
        // ties a record to one process when ids are reused.
        EXPECT_EQ(found[0].CreateTime, sample->CreateTime());
        EXPECT_FALSE(found[0].Modules.empty());
    }
    EXPECT_EQ(PathKey(RecordsOf(snapshot, window.Pid())[0].ImagePath), PathKey(folder + "purvane_window_sample.exe"));
    EXPECT_EQ(PathKey(RecordsOf(snapshot, hidden.Pid())[0].ImagePath), PathKey(folder + "purvane_hidden_sample.exe"));
    // Indexing [0] is sound here only because the loop above asserted exactly one record per
    // sample.
    const TProcessInfo hostInfo = RecordsOf(snapshot, host.Pid())[0];
    EXPECT_EQ(PathKey(hostInfo.ImagePath), PathKey(folder + "purvane_library_host.exe"));
    EXPECT_EQ(hostInfo.Name, "purvane_library_host.exe");
    EXPECT_TRUE(HasModule(hostInfo, library));
}

TEST(ProcessSnapshot, OutOfRangeIndexesGiveEmptyRecords)
{
    TProcessSnapshot snapshot;
    snapshot.Refresh();
    // Requires more than one process so that the count is a real bound. Both -1 and the count
    // itself fall just outside the valid range.
    ASSERT_GT(snapshot.ProcessCount(), 1);
    ExpectEmpty(snapshot.GetProcessInfo(-1));
    ExpectEmpty(snapshot.GetProcessInfo(snapshot.ProcessCount()));
}

TEST(ProcessSnapshot, ASecondRefreshReplacesTheFirstList)
{
    TProcessSnapshot snapshot;
    snapshot.Refresh();
    const std::vector<TProcessInfo> own = RecordsOf(snapshot, GetCurrentProcessId());
    ASSERT_EQ(own.size(), 1u);
    // Copies the record before the second refresh, so the test can check that the copy outlives
    // the list it came from.
    const TProcessInfo kept = own[0];
    snapshot.Refresh();
    std::set<std::uint32_t> ids;
    // set::insert returns false in its second member for a duplicate, so each pid must appear
    // once. A refresh that added to the old list instead of replacing it would repeat ids.
    for (int i = 0; i < snapshot.ProcessCount(); ++i) EXPECT_TRUE(ids.insert(snapshot.GetProcessInfo(i).PID).second);
    EXPECT_EQ(RecordsOf(snapshot, GetCurrentProcessId()).size(), 1u);

    // With processes taken out of the range, the refresh lists no process at all, even though the
    // snapshot held a list before.
    snapshot.SetDetectionRange({dtServices, dtDrivers});
    snapshot.Refresh();
    EXPECT_EQ(snapshot.ProcessCount(), 0);
    // The copy taken before stays whole, whatever the snapshot became.
    EXPECT_EQ(kept.PID, GetCurrentProcessId());
    EXPECT_FALSE(kept.ImagePath.empty());
    EXPECT_FALSE(kept.Modules.empty());
    EXPECT_NE(kept.CreateTime, 0u);
}

// What a snapshot lists of the other architecture's samples: printed for the
// record; only the listing of the processes is stable enough to test.
TEST(ProcessSnapshot, ListsProcessesOfTheOtherArchitecture)
{
    // An empty folder means this machine has no samples of the other architecture, so the test is
    // skipped.
    const std::string folder = OtherArchitectureSampleFolder();
    if (folder.empty()) GTEST_SKIP() << "this machine runs no 32-bit code: no samples of the other architecture";
    const std::string library = folder + "purvane_sample_library.dll";
    TSampleProcess host(folder + "purvane_library_host.exe", "\"" + library + "\"");
    ASSERT_TRUE(host.Started());
    TProcessSnapshot snapshot;
    snapshot.Refresh();
    const std::vector<TProcessInfo> found = RecordsOf(snapshot, host.Pid());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].CreateTime, host.CreateTime());
    // Only the listing and the creation time are asserted. The image path, the module count and
    // the library lookup are printed instead, because they vary across systems.
    std::cout << "other architecture's host: ImagePath \"" << found[0].ImagePath << "\", " << found[0].Modules.size()
              << " modules, library listed: " << HasModule(found[0], library) << ", CreateTime matches: "
              << (found[0].CreateTime == host.CreateTime()) << "\n";
    for (const TModuleInfo& module : found[0].Modules) std::cout << "  " << module.ModulePath << "\n";
}

// The file identity of a path, to tell whether two spellings name one file.
std::uint64_t FileIndexOf(const std::wstring& path)
{
    // Opens the file with no access rights and every share mode, only to read its index. The
    // result is 0 when the file cannot be opened or queried, so two such failures compare equal.
    const TFileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !GetFileInformationByHandle(file.Get(), &info)) return 0;
    // Joins the two halves of the index; for example, high 1 and low 2 give 0x100000002.
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

// An executable whose name the ANSI code page cannot spell would be listed
// with "?" and never open; it is listed by its short path instead.
TEST(ProcessSnapshot, AnExecutableTheCodePageCannotSpellIsListedByAPathThatOpens)
{
    TTempDir dir;
    // Builds the path of a copy of the hidden sample in the temporary folder, under a name made of
    // non-ASCII characters.
    const std::wstring unspellable = WidePath(dir.Path("")) + L"\u4E2D\u6587.exe";
    ASSERT_TRUE(CopyFileW(WidePath(SampleFolder() + "purvane_hidden_sample.exe").c_str(), unspellable.c_str(), FALSE));
    const std::string spelled = SpellablePath(unspellable);
    // A '?' left in the result means the volume gave no short name, so the test is skipped.
    if (spelled.find('?') != std::string::npos) GTEST_SKIP() << "the volume keeps no short names";
    // The spelled path and the wide path must name one file, judged by the file index.
    EXPECT_EQ(FileIndexOf(WidePath(spelled)), FileIndexOf(unspellable));
    EXPECT_EQ(SpellablePath(WidePath(dir.Path("plain.exe"))), dir.Path("plain.exe"));  // spellable: as it is

    TSampleProcess sample(spelled);
    ASSERT_TRUE(sample.Started());
    TProcessSnapshot snapshot;
    snapshot.Refresh();
    const std::vector<TProcessInfo> found = RecordsOf(snapshot, sample.Pid());
    ASSERT_EQ(found.size(), 1u);
    // The snapshot's image path must contain no '?', and it must open the same file as the wide
    // name.
    EXPECT_EQ(found[0].ImagePath.find('?'), std::string::npos) << found[0].ImagePath;
    EXPECT_EQ(FileIndexOf(WidePath(found[0].ImagePath)), FileIndexOf(unspellable)) << found[0].ImagePath;
    sample.End();
}

// The memory scan once skipped an image path of 10 characters or fewer.
TEST(ProcessSnapshot, AProcessStartedFromAShortPathHasItsPath)
{
    // "C:\\q\\b.exe" is 10 characters long, exactly at the bound named in the comment above.
    const std::string folder = "C:\\q", program = folder + "\\b.exe";
    // Accepts a folder left over from an earlier run.
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CopyFileA(SampleFolder().append("purvane_hidden_sample.exe").c_str(), program.c_str(), FALSE));
    {
        TSampleProcess sample(program);
        ASSERT_TRUE(sample.Started());
        ExpectImage(RecordOf(sample.Pid()), program);
        sample.End();
    }
    EXPECT_TRUE(DeleteFileA(program.c_str()));
    EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
}

// The path test went through a DOS date, which has no year before 1980.
TEST(ProcessSnapshot, AProcessWhoseFileIsStampedBefore1980HasItsPath)
{
    const TTempDir dir;
    const std::string program = dir.Path("old.exe");
    ASSERT_TRUE(CopyFileA(SampleFolder().append("purvane_hidden_sample.exe").c_str(), program.c_str(), FALSE));
    // A stamp whose year falls before 1980, the first year a DOS date can hold.
    // SystemTimeToFileTime ignores the day-of-week field, which is 0 here.
    const SYSTEMTIME date{1975, 6, 0, 15, 12, 0, 0, 0};
    FILETIME time;
    ASSERT_TRUE(SystemTimeToFileTime(&date, &time));
    {
        // Opens the file only to write its attributes. The block closes the handle before the
        // sample starts from that file.
        const TFileHandle file(CreateFileA(program.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        // Sets the creation, access and write times all to the same old stamp.
        ASSERT_TRUE(file && SetFileTime(file.Get(), &time, &time, &time));
    }
    TSampleProcess sample(program);
    ASSERT_TRUE(sample.Started());
    const TProcessInfo info = RecordOf(sample.Pid());
    ExpectImage(info, program);
    EXPECT_TRUE(HasModule(info, program));
    sample.End();
}

}  // namespace
