// Ending the samples: gracefully, by force after the time-out, at once, and
// never the program itself, a missing process or a reused id.
#include <gtest/gtest.h>

#include "common/file_identity.h"
#include "process/process_routines.h"
#include "process/process_snapshot.h"
#include "tests/process/sample_processes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_environment.h"

namespace {

constexpr std::int32_t kTimeoutMs = 1500;
// GetTickCount64 steps by the system's timer interval.
constexpr ULONGLONG kTickSlackMs = 50;

std::string Sample(const std::string& name) { return SampleFolder() + name; }

struct TTimedResult {
    unsigned result;
    ULONGLONG elapsed;
};

template <typename TCall>
TTimedResult Timed(TCall call)
{
    const ULONGLONG start = GetTickCount64();
    const unsigned result = call();
    return {result, GetTickCount64() - start};
}

TEST(CloseAndTerminateProcess, AWindowThatClosesOnRequestEndsByItself)
{
    TSampleProcess sample(Sample("purvane_window_sample.exe"));
    ASSERT_TRUE(sample.Started());
    EXPECT_EQ(CloseAndTerminateProcess(sample.Pid(), 10000), TERMINATION_CLOSED);
    ASSERT_TRUE(sample.WaitForExit(5000));
    EXPECT_EQ(sample.ExitCode(), SAMPLE_EXIT_CLOSED);
}

TEST(CloseAndTerminateProcess, ProcessesThatDoNotCloseAreForcedAfterTheTimeOut)
{
    for (const char* name : {"purvane_hidden_sample.exe", "purvane_stubborn_sample.exe"}) {
        TSampleProcess sample(Sample(name));
        ASSERT_TRUE(sample.Started()) << name;
        const TTimedResult ended = Timed([&] { return CloseAndTerminateProcess(sample.Pid(), kTimeoutMs); });
        EXPECT_EQ(ended.result, TERMINATION_FORCED) << name;
        EXPECT_GE(ended.elapsed + kTickSlackMs, static_cast<ULONGLONG>(kTimeoutMs)) << name;
        ASSERT_TRUE(sample.WaitForExit(5000)) << name;
        EXPECT_EQ(sample.ExitCode(), 0u) << name;
    }
}

TEST(CloseAndTerminateProcess, TheStubbornWindowIsAskedToCloseFirst)
{
    TSampleProcess sample(Sample("purvane_stubborn_sample.exe"));
    ASSERT_TRUE(sample.Started());
    // Time enough for the window to take the message before the force.
    EXPECT_EQ(CloseAndTerminateProcess(sample.Pid(), 3000), TERMINATION_FORCED);
    EXPECT_TRUE(sample.CloseSeen());
}

TEST(CloseAndTerminateProcess, ANegativeTimeOutForcesAtOnceWithoutAsking)
{
    TSampleProcess sample(Sample("purvane_window_sample.exe"));
    ASSERT_TRUE(sample.Started());
    const TTimedResult ended = Timed([&] { return CloseAndTerminateProcess(sample.Pid(), -1); });
    EXPECT_EQ(ended.result, TERMINATION_FORCED);
    EXPECT_LT(ended.elapsed, static_cast<ULONGLONG>(kTimeoutMs));
    ASSERT_TRUE(sample.WaitForExit(5000));
    EXPECT_EQ(sample.ExitCode(), 0u);  // terminated, not closed
}

TEST(CloseAndTerminateProcess, ATimeOutOfZeroStillForces)
{
    TSampleProcess sample(Sample("purvane_hidden_sample.exe"));
    ASSERT_TRUE(sample.Started());
    EXPECT_EQ(CloseAndTerminateProcess(sample.Pid(), 0), TERMINATION_FORCED);
    EXPECT_TRUE(sample.WaitForExit(5000));
}

TEST(CloseAndTerminateProcess, TheProgramItselfIdZeroAndAMissingIdGiveZero)
{
    // A window of the program's own, which must receive no WM_CLOSE.
    const TWindowHandle window(CreateWindowA("STATIC", "own", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                             GetModuleHandleA(nullptr), nullptr));
    ASSERT_TRUE(window);
    const struct {
        const char* what;
        std::uint32_t pid;
    } cases[] = {{"own id", GetCurrentProcessId()}, {"id 0", 0}, {"missing id", 0xFFFFFFFCu}};
    for (const auto& c : cases) {
        EXPECT_EQ(CloseAndTerminateProcess(c.pid, kTimeoutMs), TERMINATION_NOTHING_DONE) << c.what;
        EXPECT_EQ(CloseAndTerminateProcess(c.pid, -1), TERMINATION_NOTHING_DONE) << c.what;
    }
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, window.Get(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

// The creation time that a snapshot saw for pid; 0 when it lists no such id.
std::uint64_t SnapshotCreateTime(std::uint32_t pid)
{
    TProcessSnapshot snapshot;
    snapshot.Refresh();
    for (int i = 0; i < snapshot.ProcessCount(); ++i)
        if (snapshot.GetProcessInfo(i).PID == pid) return snapshot.GetProcessInfo(i).CreateTime;
    return 0;
}

TEST(CloseAndTerminateProcess, TheCreationTimeFormEndsTheProcessTheSnapshotSaw)
{
    TSampleProcess sample(Sample("purvane_window_sample.exe"));
    ASSERT_TRUE(sample.Started());
    const std::uint64_t seen = SnapshotCreateTime(sample.Pid());
    ASSERT_NE(seen, 0u);
    EXPECT_EQ(CloseAndTerminateProcess(sample.Pid(), seen, 10000), TERMINATION_CLOSED);
    EXPECT_TRUE(sample.WaitForExit(5000));
}

// The id of a process that ended since the refresh may belong to another
// process by now, one created at another time. Ids do not come back soon
// under Wine, so the other process is the snapshot's own with its record's
// time changed: neither it nor its windows may be touched.
TEST(CloseAndTerminateProcess, AProcessCreatedAtAnotherTimeOrAnUnreadOneIsLeftAlone)
{
    TSampleProcess sample(Sample("purvane_stubborn_sample.exe"));
    ASSERT_TRUE(sample.Started());
    const std::uint64_t seen = SnapshotCreateTime(sample.Pid());
    ASSERT_NE(seen, 0u);
    for (const std::uint64_t other : {seen + 1, seen - 1, std::uint64_t{0}}) {
        EXPECT_EQ(CloseAndTerminateProcess(sample.Pid(), other, 0), TERMINATION_NOTHING_DONE);
        EXPECT_EQ(CloseAndTerminateProcess(sample.Pid(), other, -1), TERMINATION_NOTHING_DONE);
    }
    Sleep(500);  // a posted WM_CLOSE would have been taken by now
    EXPECT_TRUE(sample.IsRunning());
    EXPECT_FALSE(sample.CloseSeen());
    EXPECT_EQ(CloseAndTerminateProcess(sample.Pid(), seen, -1), TERMINATION_FORCED);
}

// The identity of the file at path; the test stops when it has none.
TFileIdentity IdentityOfFile(const std::string& path)
{
    const std::optional<TFileIdentity> identity = IdentityAt(path);
    EXPECT_TRUE(identity) << path;
    return identity.value_or(TFileIdentity());
}

TEST(EndProcessRunning, AProcessRunningTheFileAsImageOrModuleIsEnded)
{
    const std::string library = Sample("purvane_sample_library.dll");
    const struct {
        const char* what;
        std::string program, arguments, detected;
        std::int32_t timeout;
        DWORD exitCode;
    } cases[] = {
        {"its image, closed on request", Sample("purvane_window_sample.exe"), "", Sample("purvane_window_sample.exe"),
         10000, SAMPLE_EXIT_CLOSED},
        {"its image, terminated", Sample("purvane_hidden_sample.exe"), "", Sample("purvane_hidden_sample.exe"), -1, 0},
        {"a library it loaded", Sample("purvane_library_host.exe"), "\"" + library + "\"", library, -1, 0},
    };
    for (const auto& c : cases) {
        TSampleProcess sample(c.program, c.arguments);
        ASSERT_TRUE(sample.Started()) << c.what;
        EXPECT_EQ(EndProcessRunning(sample.Pid(), sample.CreateTime(), IdentityOfFile(c.detected), c.timeout),
                  TEndOutcome::Ended)
            << c.what;
        ASSERT_TRUE(sample.WaitForExit(5000)) << c.what;
        EXPECT_EQ(sample.ExitCode(), c.exitCode) << c.what;
    }
}

TEST(EndProcessRunning, AProcessRunningAnotherFileIsLeftAlone)
{
    TSampleProcess sample(Sample("purvane_stubborn_sample.exe"));
    ASSERT_TRUE(sample.Started());
    const TFileIdentity other = IdentityOfFile(Sample("purvane_hidden_sample.exe"));
    EXPECT_EQ(EndProcessRunning(sample.Pid(), sample.CreateTime(), other, 0), TEndOutcome::NotRunningTheFile);
    Sleep(500);  // a posted WM_CLOSE would have been taken by now
    EXPECT_TRUE(sample.IsRunning());
    EXPECT_FALSE(sample.CloseSeen());
}

// The path that a snapshot gives for the image module of pid.
std::wstring MappedImagePath(std::uint32_t pid, const std::string& imageName)
{
    TProcessSnapshot snapshot;
    snapshot.Refresh();
    for (int i = 0; i < snapshot.ProcessCount(); ++i) {
        const TProcessInfo info = snapshot.GetProcessInfo(i);
        if (info.PID != pid) continue;
        for (const TModuleInfo& module : info.Modules)
            if (PathKey(module.ModuleName) == PathKey(imageName)) return module.ExactPath;
    }
    return L"";
}

// A worm renames a clean program's running image away and puts a detected
// file at its old path: the clean process does not run that file.
TEST(EndProcessRunning, AFileAtTheOldPathOfARenamedImageIsNotWhatTheProcessRuns)
{
    const TTempDir dir;
    const std::string clean = dir.Path("clean.exe");
    ASSERT_TRUE(CopyFileA(Sample("purvane_stubborn_sample.exe").c_str(), clean.c_str(), FALSE));
    TSampleProcess sample(clean);
    ASSERT_TRUE(sample.Started());
    ASSERT_TRUE(MoveFileA(clean.c_str(), dir.Path("clean.old").c_str()));
    ASSERT_TRUE(CopyFileA(Sample("purvane_hidden_sample.exe").c_str(), clean.c_str(), FALSE));
    const std::wstring mapped = MappedImagePath(sample.Pid(), "clean.exe");
    if (mapped.size() < 9 || PathKey(std::string(mapped.end() - 9, mapped.end())) != "CLEAN.OLD")
        GTEST_SKIP() << "this system names a renamed image's mapped file by its old name (Wine does), so the "
                        "mapped names cannot tell the file at the old path from the image";
    EXPECT_EQ(EndProcessRunning(sample.Pid(), sample.CreateTime(), IdentityOfFile(clean), 0),
              TEndOutcome::NotRunningTheFile);
    Sleep(500);
    EXPECT_TRUE(sample.IsRunning());
    EXPECT_FALSE(sample.CloseSeen());
    EXPECT_EQ(EndProcessRunning(sample.Pid(), sample.CreateTime(), IdentityOfFile(dir.Path("clean.old")), -1),
              TEndOutcome::Ended);
    EXPECT_TRUE(sample.WaitForExit(5000));
}

TEST(EndProcessRunning, AnotherCreationTimeAMissingIdOrTheProgramItselfGetNothingDone)
{
    const std::string program = Sample("purvane_stubborn_sample.exe");
    TSampleProcess sample(program);
    ASSERT_TRUE(sample.Started());
    const TFileIdentity detected = IdentityOfFile(program);
    const std::uint64_t seen = sample.CreateTime();
    for (const std::uint64_t other : {seen + 1, seen - 1, std::uint64_t{0}}) {
        EXPECT_EQ(EndProcessRunning(sample.Pid(), other, detected, 0), TEndOutcome::Gone);
        EXPECT_EQ(EndProcessRunning(sample.Pid(), other, detected, -1), TEndOutcome::Gone);
    }
    Sleep(500);
    EXPECT_TRUE(sample.IsRunning());
    EXPECT_FALSE(sample.CloseSeen());
    EXPECT_EQ(EndProcessRunning(0xFFFFFFFCu, seen, detected, -1), TEndOutcome::Gone);
    EXPECT_EQ(EndProcessRunning(GetCurrentProcessId(), sample.CreateTime(), IdentityOfFile(ProgramFolder() +
              "process_win32_test.exe"), -1), TEndOutcome::Failed);

    sample.End();
    EXPECT_EQ(EndProcessRunning(sample.Pid(), seen, detected, -1), TEndOutcome::Gone);  // ended by itself
}

}  // namespace
