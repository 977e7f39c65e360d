// The path chain over a fake system: the environment block's window, the
// rewriting of environment and root forms, the folder search and the order
// in which NormalizeModulePath tries them.
#include <gtest/gtest.h>

#include <set>

#include "process/path_chain.h"

namespace {

using TTexts = std::vector<std::string>;

// A system with a fixed set of existing files, a Windows folder C:\WINDOWS
// and 0x81 and 0x95 as lead bytes. A relative name in the set stands for a
// file in the current folder. It logs every
// existence test, so the order of the chain's steps shows.
class TFakeSystem final : public TPathSystem {
public:
    // The set holds every path the fake reports as existing, and the environment is returned as
    // given, as if already parsed from a block.
    TFakeSystem(std::set<std::string> files, TTexts environment = {})
        : files_(std::move(files)), environment_(std::move(environment)) {}

    bool IsExistingFile(const std::string& path) const override
    {
        // Each call is logged before the lookup, whether or not the file exists, so a test can
        // compare the exact sequence of tested paths.
        tested.push_back(path);
        return files_.count(path) > 0;
    }
    TTexts EnvironmentList() const override { return environment_; }
    // This has the form the real search path takes, with each folder followed by a semicolon.
    std::string WindowsSearchPath() const override { return "C:\\WINDOWS;C:\\WINDOWS\\system32;"; }
    // Widening copies each byte into a wide character, so ASCII test paths come back unchanged
    // through ShownPath.
    std::wstring WidePath(const std::string& path) const override { return std::wstring(path.begin(), path.end()); }
    std::string ShownPath(const std::wstring& path) const override { return std::string(path.begin(), path.end()); }
    // With these lead bytes, a backslash or semicolon right after 0x81 or 0x95 is a trail byte,
    // and the cases below use that to check that splitting skips it.
    bool IsLeadByte(char c) const override { return c == '\x81' || c == '\x95'; }

    // It is mutable because IsExistingFile is const yet must record each call.
    mutable TTexts tested;

private:
    std::set<std::string> files_;
    TTexts environment_;
};

// It starts with a per-drive entry whose name is empty, as a real block does.
const TTexts WINDOWS_ENVIRONMENT = {"=C:=C:\\CWD", "ProgramFiles=C:\\Program Files", "SystemDrive=C:",
                                    "SystemRoot=C:\\WINDOWS", "windir=C:\\WINDOWS"};

std::string Block(std::initializer_list<std::string> texts)
{
    std::string block;
    // Each text gets its own zero, and the extra zero after the loop is the empty text that ends
    // the block, so Block({}) is a single zero.
    for (const std::string& text : texts) block += text + '\0';
    return block + '\0';
}

TEST(ParseEnvironmentBlock, TextsUpToTheFirstEmptyOneWithinTheWindow)
{
    const std::string fills(MAX_ENVIRONMENT_WINDOW - 3, 'x');  // "A=" + fills + zero ends at the window's end
    // exact is MAX_ENVIRONMENT_WINDOW - 2 characters, so with its zero the window holds
    // MAX_ENVIRONMENT_WINDOW - 1 characters, its last one the zero, and no empty text follows it,
    // yet the text is still kept.
    const std::string exact = "A=" + fills.substr(1);
    struct TCase {
        const char* what;
        std::string window;
        TTexts expected;
    } cases[] = {
        {"empty block", Block({}), {}},
        {"two texts", Block({"A=1", "B=2"}), {"A=1", "B=2"}},
        {"per-drive entries are texts too", Block({"=C:=C:\\", "A=1"}), {"=C:=C:\\", "A=1"}},
        {"nothing after the empty text", Block({"A=1"}) + "B=2" + '\0', {"A=1"}},
        {"a text cut by the window is dropped", std::string("A=1\0B=2", 7), {"A=1"}},
        {"a window without any zero", "A=1", {}},
        {"a text whose zero is the window's last character stays",
         (exact + '\0').substr(0, MAX_ENVIRONMENT_WINDOW), {exact}},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseEnvironmentBlock(c.window), c.expected) << c.what;
}

TEST(ExpandEnvVars, ReplacesPercentAndRootFormsInBlockOrder)
{
    // The tail is longer than MAX_EXPANDED_TAIL, so the last case can show where it is cut.
    const std::string tail(2000, 't');
    struct TCase {
        const char* what;
        std::string path;
        // This sets whether the \Name form of a variable, as in \SystemRoot, is replaced as well
        // as %Name%.
        bool withRootForm;
        TTexts environment;
        std::string expected;
    } cases[] = {
        {"percent form", "%SystemRoot%\\system32\\a.dll", false, WINDOWS_ENVIRONMENT, "C:\\WINDOWS\\system32\\a.dll"},
        {"names compare in upper case", "%WINDIR%\\a.dll", false, WINDOWS_ENVIRONMENT, "C:\\WINDOWS\\a.dll"},
        {"lower-case path", "%windir%\\a.dll", true, WINDOWS_ENVIRONMENT, "C:\\WINDOWS\\a.dll"},
        {"root form keeps the backslash after it", "\\SystemRoot\\System32\\drivers\\x.sys", true,
         WINDOWS_ENVIRONMENT, "C:\\WINDOWS\\System32\\drivers\\x.sys"},
        {"root form only when asked", "\\SystemRoot\\System32\\x.sys", false, WINDOWS_ENVIRONMENT,
         "\\SystemRoot\\System32\\x.sys"},
        {"the native prefix is no variable", "\\??\\C:\\x.dll", true, WINDOWS_ENVIRONMENT, "\\??\\C:\\x.dll"},
        {"a shorter name does not take a longer one's percent form", "%windir%\\a.dll", false,
         {"WIN=X:", "WINDIR=C:\\WINDOWS"}, "C:\\WINDOWS\\a.dll"},
        {"a shorter name earlier in the block takes a longer one's root form", "\\SystemRoot\\a.dll", true,
         {"System=S:", "SystemRoot=C:\\WINDOWS"}, "S:Root\\a.dll"},
        {"empty names are skipped", "C:\\%%\\a", true, {"=C:=C:\\"}, "C:\\%%\\a"},
        {"a text without equals sign is skipped", "%A%", false, {"A"}, "%A%"},
        {"first occurrence only", "%A%\\%A%", false, {"A=1"}, "1\\%A%"},
        {"later variables see earlier replacements", "%A%", false, {"A=%B%", "B=2"}, "2"},
        {"earlier variables do not", "%A%", false, {"B=2", "A=%B%"}, "%B%"},
        {"of the text after an occurrence 1024 characters remain", std::string("%A%").append(tail), false, {"A=v"},
         std::string("v").append(tail, 0, MAX_EXPANDED_TAIL)},
    };
    // Worked examples: with System=S: ahead of SystemRoot, \SystemRoot\a.dll first matches \System
    // and gives S: followed by Root\a.dll; with A=%B% then B=2, %A% becomes %B% and then 2, but
    // with the order swapped B has already passed and %B% stays.
    for (const TCase& c : cases)
        EXPECT_EQ(ExpandEnvVars(c.path, c.withRootForm, c.environment), c.expected) << c.what;
}

TEST(SearchDirList, EachFullFolderInOrderNeverTheCurrentOne)
{
    // Besides each case's target, the set places a.exe, D:c.exe and Rel\h.exe where a search must
    // not look, so a wrong hit would show.
    const TFakeSystem system({"a.exe", "C:\\Two\\b.exe", "D:c.exe", "C:\\Dir\\d.exe", "C:\\X\x95\\\\e.exe",
                              "C:\\X\x81;Y\\f.exe", "C:\\One\\g.exe", "C:\\Two\\g.exe", "Rel\\h.exe"});
    struct TCase {
        const char* what;
        std::string name;
        std::string list;
        std::string expected;
    } cases[] = {
        {"not the name itself, in the current folder", "a.exe", "C:\\One", ""},
        {"second folder", "b.exe", "C:\\One;C:\\Two", "C:\\Two\\b.exe"},
        {"not a drive's current folder", "c.exe", "D:", ""},
        {"not a relative folder", "h.exe", "Rel;C:\\One", ""},
        {"a folder ending with a backslash", "d.exe", "C:\\Dir\\", "C:\\Dir\\d.exe"},
        {"empty entries are skipped", "d.exe", ";;C:\\Nowhere;;;C:\\Dir;", "C:\\Dir\\d.exe"},
        {"the first folder that has it wins", "g.exe", "C:\\One;C:\\Two", "C:\\One\\g.exe"},
        {"nowhere", "z.exe", "C:\\One;C:\\Two;", ""},
        {"an empty list", "z.exe", "", ""},
        {"a trail byte equal to backslash ends no folder", "e.exe", "C:\\X\x95\\", "C:\\X\x95\\\\e.exe"},
        {"a trail byte equal to the separator splits nothing", "f.exe", "C:\\X\x81;Y", "C:\\X\x81;Y\\f.exe"},
    };
    for (const TCase& c : cases) EXPECT_EQ(SearchDirList(c.name, c.list, system), c.expected) << c.what;
}

TEST(PathParts, SplitAfterTheLastBackslashOrColon)
{
    const TFakeSystem system({});
    struct TCase {
        std::string path, folder, name;
    } cases[] = {
        {"C:\\WINDOWS\\notepad.exe", "C:\\WINDOWS\\", "notepad.exe"},
        {"C:notepad.exe", "C:", "notepad.exe"},
        {"notepad.exe", "", "notepad.exe"},
        {"", "", ""},
        {"C:\\Dir\\", "C:\\Dir\\", ""},
        {"C:\\X\x95\\y.exe", "C:\\", "X\x95\\y.exe"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FolderPart(c.path, system), c.folder) << c.path;
        EXPECT_EQ(FileNamePart(c.path, system), c.name) << c.path;
    }
}

TEST(RemoveNativePrefix, TheFirstExactOccurrence)
{
    EXPECT_EQ(RemoveNativePrefix("\\??\\C:\\x.dll"), "C:\\x.dll");
    EXPECT_EQ(RemoveNativePrefix("\\??\\\\??\\C:\\x.dll"), "\\??\\C:\\x.dll");
    EXPECT_EQ(RemoveNativePrefix("\\?\?/C:\\x.dll"), "\\?\?/C:\\x.dll");
    EXPECT_EQ(RemoveNativePrefix("C:\\x.dll"), "C:\\x.dll");
}

TEST(SearchByName, AnExecutableGoneFromItsFolderIsLookedForInTheWindowsFolders)
{
    const TFakeSystem system({"C:\\WINDOWS\\system32\\gone.exe", "C:\\Apps\\here.exe", "local.exe"});
    struct TCase {
        const char* what;
        std::string name, lastPath, expected;
    } cases[] = {
        {"found in the system folder", "gone.exe", "C:\\Temp\\gone.exe", "C:\\WINDOWS\\system32\\gone.exe"},
        {"the last path's folder", "here.exe", "C:\\Apps\\old.exe", "C:\\Apps\\here.exe"},
        {"never the current folder", "local.exe", "C:\\Apps\\x.exe", ""},
        {"nor a relative last path's folder", "local.exe", "local.exe", ""},
        {"missing everywhere", "missing.exe", "C:\\Temp\\missing.exe", ""},
        {"a pseudo-process", "[System Idle Process]", "", ""},
    };
    // Across these cases the folder of lastPath is tried before C:\WINDOWS and
    // C:\WINDOWS\system32, and an empty or relative lastPath adds no folder, so local.exe in the
    // current folder is never taken.
    for (const TCase& c : cases) EXPECT_EQ(SearchByName(c.name, c.lastPath, system), c.expected) << c.what;
}

TEST(NormalizeModulePath, EachStepRunsOnlyWhileThePathNamesNoFile)
{
    const std::set<std::string> files = {"C:\\WINDOWS\\system32\\ntdll.dll", "C:\\WINDOWS\\system32\\drivers\\x.sys",
                                         "C:\\WINDOWS\\a.dll", "\\??\\C:\\odd.dll", "bare.dll"};
    struct TCase {
        const char* what;
        std::string path;
        std::string expected;
        TTexts tested;
    } cases[] = {
        {"an existing path is kept", "C:\\WINDOWS\\a.dll", "C:\\WINDOWS\\a.dll", {"C:\\WINDOWS\\a.dll"}},
        {"the native prefix goes first", "\\??\\C:\\WINDOWS\\system32\\ntdll.dll",
         "C:\\WINDOWS\\system32\\ntdll.dll", {"C:\\WINDOWS\\system32\\ntdll.dll"}},
        {"even where the native form names a file", "\\??\\C:\\odd.dll", "",
         {"C:\\odd.dll", "C:\\odd.dll", "C:\\C:\\odd.dll", "C:\\WINDOWS\\C:\\odd.dll",
          "C:\\WINDOWS\\system32\\C:\\odd.dll"}},
        {"root form, tested once full", "\\SystemRoot\\system32\\drivers\\x.sys",
         "C:\\WINDOWS\\system32\\drivers\\x.sys", {"C:\\WINDOWS\\system32\\drivers\\x.sys"}},
        {"environment form, tested once full", "%windir%\\a.dll", "C:\\WINDOWS\\a.dll", {"C:\\WINDOWS\\a.dll"}},
        {"a bare name is never taken from the current folder", "bare.dll", "",
         {"C:\\WINDOWS\\bare.dll", "C:\\WINDOWS\\system32\\bare.dll"}},
        {"a deleted module gives an empty path", "C:\\Temp\\gone.dll", "",
         {"C:\\Temp\\gone.dll", "C:\\Temp\\gone.dll", "C:\\Temp\\C:\\Temp\\gone.dll",
          "C:\\WINDOWS\\C:\\Temp\\gone.dll", "C:\\WINDOWS\\system32\\C:\\Temp\\gone.dll"}},
    };
    for (const TCase& c : cases) {
        // A fresh system for each case keeps each tested log to the calls of one
        // NormalizeModulePath.
        const TFakeSystem system(files, WINDOWS_ENVIRONMENT);
        EXPECT_EQ(NormalizeModulePath(c.path, system), c.expected) << c.what;
        // The logs show the chain: a full path naming no file is tested twice, then the whole path
        // is tried as a name in its own folder and in each Windows folder, so C:\Temp\gone.dll
        // leads to C:\Temp\C:\Temp\gone.dll; a bare name skips those first tests, and its empty
        // folder is skipped.
        EXPECT_EQ(system.tested, c.tested) << c.what;
    }
}

TEST(IsFullDrivePath, OnlyADriveLetterColonAndBackslash)
{
    for (const char* full : {"C:\\", "c:\\x.dll", "Z:\\a\\b"}) EXPECT_TRUE(IsFullDrivePath(full)) << full;
    // Lower-case drive letters count, while a UNC path, a digit before the colon and the native
    // form do not.
    for (const char* other : {"", "C:", "C:x.dll", "\\x.dll", "x.dll", "\\\\host\\s\\x.dll", "1:\\x", "\\??\\C:\\x"})
        EXPECT_FALSE(IsFullDrivePath(other)) << other;
}

TEST(NormalizeModulePath, ABareNameMissingHereIsFoundInTheWindowsFolder)
{
    // kernel32.dll exists only in system32, so only the by-name step over the Windows folders can
    // find it.
    const TFakeSystem system({"C:\\WINDOWS\\system32\\kernel32.dll"}, WINDOWS_ENVIRONMENT);
    EXPECT_EQ(NormalizeModulePath("kernel32.dll", system),
              "C:\\WINDOWS\\system32\\kernel32.dll");
}

}  // namespace
