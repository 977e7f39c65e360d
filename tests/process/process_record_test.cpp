// A process's record over a fake system: the creation time is read with the
// record, before anything else of the process, the image path comes from
// the kernel, and only where the kernel gave none from the search by name.
#include <gtest/gtest.h>

#include <set>

#include "process/process_record.h"

namespace {

class TFakePaths final : public TPathSystem {
public:
    // Only the files in the set exist, with no lead bytes and an empty environment, so no
    // expansion changes a path.
    explicit TFakePaths(std::set<std::string> files) : files_(std::move(files)) {}
    bool IsExistingFile(const std::string& path) const override { return files_.count(path) > 0; }
    std::vector<std::string> EnvironmentList() const override { return {}; }
    std::string WindowsSearchPath() const override { return "C:\\WINDOWS;C:\\WINDOWS\\system32;"; }
    std::wstring WidePath(const std::string& path) const override { return std::wstring(path.begin(), path.end()); }
    std::string ShownPath(const std::wstring& path) const override { return std::string(path.begin(), path.end()); }
    bool IsLeadByte(char) const override { return false; }

private:
    std::set<std::string> files_;
};

// One process whose id goes to a newcomer while its image path is read.
class TReusedIdSource final : public TProcessSource {
public:
    // This returns whatever time holds at the call, so a read after ImagePath would get the
    // newcomer's time.
    std::uint64_t CreationTime(std::uint32_t) override
    {
        asked.push_back("time");
        return time;
    }
    TSystemPath ImagePath(std::uint32_t) override
    {
        asked.push_back("image");
        time = kNewcomerTime;  // the process ended and its id was given again
        return image;
    }
    std::vector<TModuleInfo> Modules(std::uint32_t) override
    {
        asked.push_back("modules");
        TModuleInfo module;
        module.ExactPath = L"C:\\w\\m.dll";
        module.Refusal = TPathRefusal::None;
        return {module};
    }

    // The two times differ so the test can tell which process the record's time came from.
    static constexpr std::uint64_t kFirstTime = 1000, kNewcomerTime = 2000;
    std::uint64_t time = kFirstTime;
    TSystemPath image;
    std::vector<std::string> asked;
};

TEST(BuildProcessRecord, TheCreationTimeIsReadFirst)
{
    TReusedIdSource source;
    source.image = {L"C:\\w\\worm.exe", TPathRefusal::None, L""};
    // The file set is empty, so the image path can only come from the kernel's answer.
    const TProcessInfo info = BuildProcessRecord(42, "worm.exe", source, TFakePaths({}));
    // A read after ImagePath would have given 2000 instead of 1000.
    EXPECT_EQ(info.CreateTime, TReusedIdSource::kFirstTime);
    // The record asks for the time, then the image, then the modules, each once.
    EXPECT_EQ(source.asked, (std::vector<std::string>{"time", "image", "modules"}));
    ASSERT_EQ(info.Modules.size(), 1u);
    EXPECT_EQ(info.Modules[0].ExactPath, L"C:\\w\\m.dll");
}

TEST(BuildProcessRecord, TheImagePathComesFromTheKernelAndPseudoProcessesGetNames)
{
    // A default TSystemPath is the kernel giving no path.
    const TSystemPath none;
    const struct {
        const char* what;
        std::uint32_t pid;
        std::string exeName;
        TSystemPath kernel;
        std::set<std::string> files;
        std::string name, shown;
        std::wstring exact;
        TPathRefusal refusal;
        std::wstring refused;
    } cases[] = {
        {"from the kernel, whatever the Windows folders hold", 42, "a.exe", {L"C:\\w\\a.exe", TPathRefusal::None, L""},
         {"C:\\WINDOWS\\system32\\a.exe"}, "a.exe", "C:\\w\\a.exe", L"C:\\w\\a.exe", TPathRefusal::None, L""},
        // The old length test refused this one.
        {"a short path", 42, "b.exe", {L"C:\\a\\b.exe", TPathRefusal::None, L""}, {}, "b.exe", "C:\\a\\b.exe",
         L"C:\\a\\b.exe", TPathRefusal::None, L""},
        {"a remote path stays refused, never searched", 42, "a.exe",
         {L"", TPathRefusal::Remote, L"\\\\host\\s\\a.exe"}, {"C:\\WINDOWS\\system32\\a.exe"}, "a.exe", "", L"",
         TPathRefusal::Remote, L"\\\\host\\s\\a.exe"},
        {"a device path stays refused", 42, "a.exe", {L"", TPathRefusal::Device, L"\\\\.\\pipe\\a.exe"}, {},
         "a.exe", "", L"", TPathRefusal::Device, L"\\\\.\\pipe\\a.exe"},
        {"no path from the kernel: by name in the Windows folders", 42, "a.exe", none,
         {"C:\\WINDOWS\\system32\\a.exe", "a.exe"}, "a.exe", "C:\\WINDOWS\\system32\\a.exe",
         L"C:\\WINDOWS\\system32\\a.exe", TPathRefusal::None, L""},
        {"never by name in the current folder", 42, "a.exe", none, {"a.exe"}, "a.exe", "", L"", TPathRefusal::NoPath,
         L""},
        // Listed as \u0141ukasz.exe: its look-alike spelling must not be searched.
        {"a name without exact spelling", 42, "", none, {"C:\\WINDOWS\\system32\\Lukasz.exe"}, "", "", L"",
         TPathRefusal::NoPath, L""},
        {"the idle process", 0, "", none, {}, "[System Idle Process]", "", L"", TPathRefusal::NoPath, L""},
        {"the system process", 4, "", none, {}, "System", "", L"", TPathRefusal::NoPath, L""},
    };
    for (const auto& c : cases) {
        // A fresh source for each case makes time start at kFirstTime every time.
        TReusedIdSource source;
        source.image = c.kernel;
        // A refused kernel path keeps its refusal and refused text, with empty exact and shown
        // paths, even where the Windows folders hold the name; with no kernel path only the
        // Windows folders are searched by name, and a miss ends as NoPath; pids 0 and 4 with an
        // empty name get fixed names.
        const TProcessInfo info = BuildProcessRecord(c.pid, c.exeName, source, TFakePaths(c.files));
        EXPECT_EQ(info.Name, c.name) << c.what;
        EXPECT_EQ(info.ImagePath, c.shown) << c.what;
        EXPECT_TRUE(info.ExactImagePath == c.exact) << c.what;
        EXPECT_EQ(info.ImageRefusal, c.refusal) << c.what;
        EXPECT_TRUE(info.RefusedImagePath == c.refused) << c.what;
    }
}

} // namespace
