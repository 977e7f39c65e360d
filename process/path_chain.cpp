/*
 * Implements the path chain's steps over a TPathSystem, so that every file test, environment read
 * and code-page question goes through the interface. NormalizeModulePath passes a path through
 * three rewritings: prefix removal, variable expansion, then a search by name. It returns at the
 * first result that is a full drive path naming an existing file. The helpers that split paths
 * scan bytes from the start and step over double-byte characters, so their results depend on the
 * system's ANSI code page.
 */
#include "process/path_chain.h"

#include "common/text.h"

namespace {

// The index just after the last "\" or ":" of path, 0 when it has none;
// double-byte characters are stepped over whole, so that a trail byte equal
// to "\" is no separator.
std::size_t AfterLastSeparator(std::string_view path, const TPathSystem& system)
{
    std::size_t after = 0;
    for (std::size_t i = 0; i < path.size();) {
        // A lead byte in the last position has no trail byte and is read as a single character, so
        // it cannot hide a separator after it.
        if (system.IsLeadByte(path[i]) && i + 1 < path.size()) {
            i += 2;
            continue;
        }
        if (path[i] == '\\' || path[i] == ':') after = i + 1;
        ++i;
    }
    return after;
}

bool EndsWithSeparator(std::string_view path, const TPathSystem& system)
{
    // For "C:\" the scan sets after to 3, which equals the size, so a search entry like this gets
    // no second "\" added.
    return !path.empty() && AfterLastSeparator(path, system) == path.size();
}

// path with length characters at position replaced by value; of what followed
// them at most MAX_EXPANDED_TAIL characters remain.
std::string ReplaceAt(const std::string& path, std::size_t position, std::size_t length, const std::string& value)
{
    // The tail is cut after MAX_EXPANDED_TAIL characters, which bounds how long a path can grow
    // over a long run of expansions.
    return path.substr(0, position) + value + path.substr(position + length, MAX_EXPANDED_TAIL);
}

// The position of the first occurrence of key in path, both compared in
// upper case.
std::size_t FindUpperCase(const std::string& path, const std::string& key)
{
    return UpperCaseAscii(path).find(UpperCaseAscii(key));
}

}  // namespace

std::vector<std::string> ParseEnvironmentBlock(std::string_view window)
{
    std::vector<std::string> texts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = window.find('\0', start);
        // The loop stops at the first empty text, and also at a text with no terminating zero
        // inside the window, so that text is dropped.
        if (end == std::string_view::npos || end == start) break;
        texts.emplace_back(window.substr(start, end - start));
        start = end + 1;
    }
    return texts;
}

std::string ExpandEnvVars(std::string path, bool withRootForm, const std::vector<std::string>& environment)
{
    for (const std::string& variable : environment) {
        const std::size_t equals = variable.find('=');
        // Entries such as "=C:=C:\" have an empty name and are skipped.
        if (equals == 0 || equals == std::string::npos) continue;
        const std::string name = variable.substr(0, equals);
        const std::string value = variable.substr(equals + 1);
        const std::string percentForm = "%" + name + "%";
        const std::string rootForm = "\\" + name;
        // The root form is tried only when there is no percent form. It may match in the middle of
        // the path. With SystemRoot=C:\Windows, "\SystemRoot\x.dll" becomes "C:\Windows\x.dll".
        if (const std::size_t at = FindUpperCase(path, percentForm); at != std::string::npos)
            path = ReplaceAt(path, at, percentForm.size(), value);
        else if (withRootForm) {
            if (const std::size_t root = FindUpperCase(path, rootForm); root != std::string::npos)
                path = ReplaceAt(path, root, rootForm.size(), value);
        }
    }
    return path;
}

bool IsFullDrivePath(std::string_view path)
{
    const bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

std::string SearchDirList(const std::string& name, std::string_view list, const TPathSystem& system)
{
    std::size_t at = 0;
    for (;;) {
        while (at < list.size() && list[at] == ';') ++at;
        if (at >= list.size()) return "";
        const std::size_t start = at;
        while (at < list.size() && list[at] != ';')
            at += system.IsLeadByte(list[at]) && at + 1 < list.size() ? 2 : 1;
        const std::string_view entry = list.substr(start, at - start);
        // Relative entries such as "." or "\dir" are skipped, so no candidate depends on the
        // current folder.
        if (!IsFullDrivePath(entry)) continue;
        const std::string candidate = std::string(entry) + (EndsWithSeparator(entry, system) ? "" : "\\") + name;
        if (system.IsExistingFile(candidate)) return candidate;
    }
}

std::string FileNamePart(const std::string& path, const TPathSystem& system)
{
    return path.substr(AfterLastSeparator(path, system));
}

std::string FolderPart(const std::string& path, const TPathSystem& system)
{
    return path.substr(0, AfterLastSeparator(path, system));
}

std::string RemoveNativePrefix(std::string path)
{
    if (const std::size_t at = path.find("\\??\\"); at != std::string::npos) path.erase(at, 4);
    return path;
}

std::string SearchByName(const std::string& name, const std::string& lastPath, const TPathSystem& system)
{
    return SearchDirList(name, FolderPart(lastPath, system) + ";" + system.WindowsSearchPath(), system);
}

std::string NormalizeModulePath(const std::string& path, const TPathSystem& system)
{
    const auto existing = [&system](const std::string& candidate) {
        return IsFullDrivePath(candidate) && system.IsExistingFile(candidate);
    };
    std::string current = RemoveNativePrefix(path);
    if (existing(current)) return current;
    current = ExpandEnvVars(current, true, system.EnvironmentList());
    if (existing(current)) return current;
    // A bare name such as "x.dll" has an empty folder part, so only the Windows and system folders
    // are searched for it.
    return SearchByName(current, current, system);
}
