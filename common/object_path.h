// A file or folder the run meets, named twice: as the program shows it (its
// prompts, rows and report are in the ANSI code page) and as the system
// spells it, which is what every open, listing and deletion uses.
//
//   TObjectPath folder{"C:\\DOCUME~1\\", L"C:\\Документы\\"};
//   TObjectPath file = ChildPath(folder, "A.EXE", L"a.exe");
//
// Exact is a full path in drive-letter form, with no prefix; the Windows
// side opens it through ExtendedLengthPath, so that no length limit applies
// and no name is rewritten (a trailing dot or space, a device name such as
// nul.exe stay as the listing gave them).
#pragma once

#include <string>

struct TObjectPath {
    std::string Shown;
    std::wstring Exact;
    bool operator==(const TObjectPath&) const = default;
};

// The entry of folder (whose paths end with "\") named shownName, spelled
// exactName by the system.
inline TObjectPath ChildPath(const TObjectPath& folder, const std::string& shownName, const std::wstring& exactName)
{
    return {folder.Shown + shownName, folder.Exact + exactName};
}

#ifdef _WIN32
// fullPath with the prefix that turns off the system's path rewriting and
// length limit: "C:\a" gives "\\?\C:\a", "\\host\share\a" gives
// "\\?\UNC\host\share\a"; a path that has the prefix already, or that is not
// full (relative, or on the current drive), comes back unchanged.
std::wstring ExtendedLengthPath(const std::wstring& fullPath);
#endif
