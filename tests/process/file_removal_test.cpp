// Removing the file that was checked, and only it: another file or a link at
// its path, a changed file, files with every attribute, missing files, files
// that others hold open, folders, exact names the system would otherwise
// rewrite, long paths, and a second hard link; the keeper that reads it first
// and drops its copy when the deletion fails.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

#include "common/file.h"
#include "common/file_identity.h"
#include "common/handle.h"
#include "common/object_path.h"
#include "process/file_removal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_environment.h"

namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }
bool ExistsExactly(const std::wstring& exactPath)
{
    return GetFileAttributesW(ExtendedLengthPath(exactPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TFileIdentity IdentityOfFile(const std::string& path)
{
    const std::optional<TFileIdentity> identity = IdentityAt(path);
    EXPECT_TRUE(identity.has_value()) << path;
    return identity.value_or(TFileIdentity{});
}

// A file link at link to target; false where links cannot be made here (an
// account without the privilege; a system whose call makes nothing).
bool MakeFileLink(const std::string& link, const std::string& target)
{
    return CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) && Exists(link);
}

// Writes content at exactPath, through the prefix that keeps its name as it is.
bool WriteExactly(const std::wstring& exactPath, const std::string& content)
{
    const TFileHandle file(CreateFileW(ExtendedLengthPath(exactPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       0, nullptr));
    return file && WriteAll(file.Get(), content.data(), content.size());
}

// A keeper that reads the whole file, as the quarantine does, and records
// what it read, whether the file was still untouched then, and what it was
// asked to drop.
class TRecordingKeeper final : public TCopyKeeper {
public:
    std::string seen = "not called";
    std::vector<std::string> dropped;

    TKeptCopy Keep(const TRemovalTarget& file) override
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Identity().Size));
        seen = file.ReadFromStart(bytes) ? std::string(bytes.begin(), bytes.end()) : "unreadable";
        const DWORD now = GetFileAttributesW(ExtendedLengthPath(file.ExactPath()).c_str());
        if (now != file.Attributes()) seen += ", attributes changed";
        return {TCopyOutcome::Kept, "copy"};
    }
    void Drop(const TKeptCopy& copy) override { dropped.push_back(copy.Id); }
};

TRemovalResult Remove(const std::string& path, const TFileIdentity& checked, TCopyKeeper* keeper = nullptr)
{
    return RemoveInfectedFile(WidePath(path), checked, keeper);
}

// What may happen to the checked file's path between its check and its
// deletion, and what the removal must then do.
TEST(RemoveInfectedFile, OnlyTheCheckedFileIsDeleted)
{
    using TChange = std::function<bool(const TTempDir&, const std::string& checked)>;
    const struct {
        const char* what;
        TChange change;  // false: cannot be done here
        bool deleted;
    } cases[] = {
        {"nothing", [](const TTempDir&, const std::string&) { return true; }, true},
        {"another file of the same name",
         [](const TTempDir& dir, const std::string& checked) {
             return MoveFileA(checked.c_str(), dir.Path("moved.exe").c_str()) && !dir.Write("x.exe", "innocent").empty();
         },
         false},
        {"the file rewritten",
         [](const TTempDir& dir, const std::string&) { return !dir.Write("x.exe", "MZ rewritten").empty(); }, false},
        {"a link to it at its path",
         [](const TTempDir& dir, const std::string& checked) {
             return MoveFileA(checked.c_str(), dir.Path("moved.exe").c_str()) && MakeFileLink(checked, dir.Path("moved.exe"));
         },
         false},
    };
    for (const auto& c : cases) {
        const TTempDir dir;
        const std::string checked = dir.Write("x.exe", "MZ");
        const TFileIdentity identity = IdentityOfFile(checked);
        if (!c.change(dir, checked)) {
            std::cout << "not tried here: " << c.what << "\n";
            continue;
        }
        const std::string before = Content(checked);
        ASSERT_TRUE(SetFileAttributesA(checked.c_str(), FILE_ATTRIBUTE_READONLY)) << c.what;
        const DWORD attributesBefore = Attributes(checked);
        // The keeper reads the checked file before anything changed it, and
        // only when it is about to be deleted.
        TRecordingKeeper keeper;
        const TRemovalResult removal = Remove(checked, identity, &keeper);
        EXPECT_EQ(removal.Deleted, c.deleted) << c.what;
        EXPECT_FALSE(removal.OtherNamesRemain) << c.what;
        EXPECT_EQ(removal.Copy.Outcome, c.deleted ? TCopyOutcome::Kept : TCopyOutcome::None) << c.what;
        EXPECT_EQ(keeper.seen, c.deleted ? "MZ" : "not called") << c.what;
        EXPECT_TRUE(keeper.dropped.empty()) << c.what;
        EXPECT_EQ(Exists(checked), !c.deleted) << c.what;
        if (!c.deleted) {
            EXPECT_EQ(Content(checked), before) << c.what;
            EXPECT_EQ(Attributes(checked), attributesBefore) << c.what;
        }
        if (Exists(dir.Path("moved.exe"))) {
            EXPECT_EQ(Content(dir.Path("moved.exe")), "MZ") << c.what;
        }
    }
}

TEST(RemoveInfectedFile, DeletesReadOnlyHiddenAndSystemFiles)
{
    const TTempDir dir;
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_READONLY},
                                   DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
                                   DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
        const std::string path = dir.Write("infected.exe", "MZ");
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes));
        const TFileIdentity identity = IdentityOfFile(path);
        EXPECT_TRUE(Remove(path, identity).Deleted) << attributes;
        EXPECT_FALSE(Exists(path)) << attributes;
        EXPECT_FALSE(IdentityAt(WidePath(path)).has_value()) << attributes;
    }
}

TEST(RemoveInfectedFile, AMissingFileIsNotDeletedAndNothingChanges)
{
    const TTempDir dir;
    const std::string other = dir.Write("other.exe", "MZ");
    ASSERT_TRUE(SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_READONLY));
    const DWORD before = Attributes(other);
    TRecordingKeeper keeper;
    EXPECT_FALSE(Remove(dir.Path("missing.exe"), IdentityOfFile(other), &keeper).Deleted);
    EXPECT_FALSE(Exists(dir.Path("missing.exe")));
    EXPECT_EQ(Attributes(other), before);
    EXPECT_EQ(keeper.seen, "not called");
}

// Whoever holds the file open with the right to write it or to delete it
// could cancel a deletion or put the file back: such a file does not open
// for the removal, and nothing changes. A reader alone cannot; the file is
// deleted under it.
TEST(RemoveInfectedFile, AFileOthersHoldOpenIsDeletedOnlyWhenTheyCanNeitherWriteNorDeleteIt)
{
    const struct {
        const char* what;
        DWORD access;
        DWORD sharing;
        bool deleted;
    } cases[] = {
        {"a reader without delete sharing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"a writer that shares everything", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
        {"a handle with delete access that shares everything", DELETE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
        {"a reader that shares everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
    };
    for (const auto& c : cases) {
        const TTempDir dir;
        const std::string path = dir.Write("in_use.exe", "MZ in use");
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) << c.what;
        const DWORD attributes = Attributes(path);
        const TFileIdentity identity = IdentityOfFile(path);
        TRecordingKeeper keeper;
        TRemovalResult removal;
        {
            const TFileHandle held(CreateFileA(path.c_str(), c.access, c.sharing, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held) << c.what;
            removal = Remove(path, identity, &keeper);
            if (!c.deleted) {
                EXPECT_TRUE(Exists(path)) << c.what;
                EXPECT_EQ(Attributes(path), attributes) << c.what;
            }
        }
        if (c.deleted && !removal.Deleted && RunningUnderWine()) {
            // Wine keeps the deletion pending, and the name there, until the
            // reader lets go: the removal cannot see it done, says so, and
            // keeps its copy, as the file goes after all.
            std::cout << "not seen deleted under Wine, and said so: " << c.what << "\n";
            EXPECT_EQ(removal.Copy.Outcome, TCopyOutcome::Kept) << c.what;
            EXPECT_TRUE(keeper.dropped.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(removal.Deleted, c.deleted) << c.what;
        EXPECT_EQ(removal.Copy.Outcome, c.deleted ? TCopyOutcome::Kept : TCopyOutcome::None) << c.what;
        EXPECT_EQ(Exists(path), !c.deleted) << c.what;
        if (!c.deleted) {
            EXPECT_EQ(Content(path), "MZ in use") << c.what;
            EXPECT_TRUE(Remove(path, identity).Deleted) << c.what << ", once let go";
            EXPECT_FALSE(Exists(path)) << c.what;
        }
    }
}

// The program's own image, running: the system refuses to delete it, and the
// copy made before the deletion is dropped.
TEST(RemoveInfectedFile, ARunningImageIsNotDeletedAndItsCopyIsDropped)
{
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    ASSERT_FALSE(self.empty());
    const std::optional<TFileIdentity> identity = IdentityAt(self);
    ASSERT_TRUE(identity.has_value());
    TRecordingKeeper keeper;
    const TRemovalResult removal = RemoveInfectedFile(self, *identity, &keeper);
    if (removal.Deleted) {
        std::cout << "this system deletes a running image\n";
        return;
    }
    EXPECT_TRUE(ExistsExactly(self));
    EXPECT_EQ(removal.Copy.Outcome, TCopyOutcome::None);
    EXPECT_EQ(keeper.dropped, (std::vector<std::string>{"copy"}));
}

TEST(RemoveInfectedFile, TwiceOnOnePathDeletesOnce)
{
    const TTempDir dir;
    const std::string path = dir.Write("twice.exe", "MZ");
    const TFileIdentity identity = IdentityOfFile(path);
    EXPECT_TRUE(Remove(path, identity).Deleted);
    EXPECT_FALSE(Remove(path, identity).Deleted);
}

TEST(RemoveInfectedFile, AFolderIsNotDeletedAndStays)
{
    const TTempDir dir;
    const std::string folder = dir.Path("folder.exe");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    TRecordingKeeper keeper;
    EXPECT_FALSE(Remove(folder, IdentityOfFile(folder), &keeper).Deleted);
    EXPECT_TRUE(Attributes(folder) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(keeper.seen, "not called");
}

// Names that the system rewrites when it is given them plainly (a trailing
// dot or space dropped, a device name opening the device), and paths above
// the old limit of MAX_PATH, are removed by their exact name; the file that
// the rewritten name would give stays.
TEST(RemoveInfectedFile, ExactNamesAndLongPathsAreDeletedAsTheyAre)
{
    const TTempDir dir;
    const std::wstring folder = WidePath(dir.Path(""));
    const std::wstring deep = folder + std::wstring(120, L'd') + L"\\" + std::wstring(120, L'e') + L"\\";
    ASSERT_TRUE(CreateDirectoryW(ExtendedLengthPath(folder + std::wstring(120, L'd')).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(ExtendedLengthPath(deep).c_str(), nullptr));
    const struct {
        const char* what;
        std::wstring exact;
        std::wstring rewritten;  // what the plain name would open; empty: nothing to keep
    } cases[] = {
        {"a device name", folder + L"nul.exe", L""},
        {"a trailing dot", folder + L"a.exe.", folder + L"a.exe"},
        {"a trailing space", folder + L"b.exe ", folder + L"b.exe"},
        {"a long path", deep + std::wstring(80, L'f') + L".exe", L""},
    };
    ASSERT_GT(cases[3].exact.size(), 300u);
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteExactly(c.exact, "MZ exact")) << c.what;
        if (!c.rewritten.empty()) {
            ASSERT_TRUE(WriteExactly(c.rewritten, "innocent")) << c.what;
        }
        const std::optional<TFileIdentity> identity = IdentityAt(c.exact);
        ASSERT_TRUE(identity.has_value()) << c.what;
        const TRemovalResult removal = RemoveInfectedFile(c.exact, *identity, nullptr);
        EXPECT_TRUE(removal.Deleted) << c.what;
        EXPECT_FALSE(removal.OtherNamesRemain) << c.what;
        EXPECT_FALSE(ExistsExactly(c.exact)) << c.what;
        if (!c.rewritten.empty()) {
            EXPECT_TRUE(ExistsExactly(c.rewritten)) << c.what;
            EXPECT_NE(IdentityAt(c.rewritten), std::nullopt) << c.what;
            EXPECT_TRUE(DeleteFileW(ExtendedLengthPath(c.rewritten).c_str())) << c.what;
        }
    }
    // The folder's own clean-up does not reach paths this long.
    EXPECT_TRUE(RemoveDirectoryW(ExtendedLengthPath(deep).c_str()));
    EXPECT_TRUE(RemoveDirectoryW(ExtendedLengthPath(folder + std::wstring(120, L'd')).c_str()));
}

// Cut at a zero character, a path would name another file, here the very
// file that was checked: it is refused whole.
TEST(RemoveInfectedFile, APathWithAZeroCharacterIsRefusedNotCut)
{
    const TTempDir dir;
    const std::string checked = dir.Write("checked.exe", "MZ");
    const std::wstring cut = WidePath(checked) + std::wstring(1, L'\0') + L"x";
    EXPECT_FALSE(RemoveInfectedFile(cut, IdentityOfFile(checked), nullptr).Deleted);
    EXPECT_TRUE(Exists(checked));
}

// A second hard link to the file is a second way to run it: every other
// name is removed too, and whatever stays (a system that does not list a
// file's names) the result says.
TEST(RemoveInfectedFile, OtherNamesOfTheFileAreRemovedOrReported)
{
    const struct {
        const char* what;
        std::vector<std::string> others;  // names made as links to the checked file
    } cases[] = {
        {"a second name in the folder", {"second.exe"}},
        {"a name in another folder", {"other\\second.exe"}},
        {"three names", {"second.exe", "other\\third.exe"}},
    };
    for (const auto& c : cases) {
        const TTempDir dir;
        ASSERT_TRUE(CreateDirectoryA(dir.Path("other").c_str(), nullptr)) << c.what;
        const std::string first = dir.Write("first.exe", "MZ linked");
        for (const std::string& other : c.others)
            ASSERT_TRUE(CreateHardLinkW(WidePath(dir.Path(other)).c_str(), WidePath(first).c_str(), nullptr)) << c.what;
        TRecordingKeeper keeper;
        const TRemovalResult removal = Remove(first, IdentityOfFile(first), &keeper);
        EXPECT_TRUE(removal.Deleted) << c.what;
        EXPECT_EQ(keeper.seen, "MZ linked") << c.what;
        EXPECT_FALSE(Exists(first)) << c.what;
        bool anyLeft = false;
        for (const std::string& other : c.others) anyLeft = anyLeft || Exists(dir.Path(other));
        EXPECT_EQ(removal.OtherNamesRemain, anyLeft) << c.what;
        if (removal.OtherNamesRemain) std::cout << c.what << ": another name stays, and is reported\n";
    }
}

}  // namespace
