/*
 * Adds the extended-length prefix to a full drive-letter or UNC path and leaves every other path
 * as it is.
 */
#include "common/object_path.h"

namespace {

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

} // namespace

std::wstring ExtendedLengthPath(const std::wstring& fullPath)
{
    if (fullPath.rfind(L"\\\\?\\", 0) == 0) return fullPath;
    if (fullPath.size() >= 3 && IsDriveLetter(fullPath[0]) && fullPath[1] == L':' && fullPath[2] == L'\\')
        return L"\\\\?\\" + fullPath;
    // A third character of . or ? marks a device path or a prefix-like start, not a share, so the
    // path passes unchanged.
    if (fullPath.size() > 2 && fullPath.rfind(L"\\\\", 0) == 0 && fullPath[2] != L'.' && fullPath[2] != L'?')
        return L"\\\\?\\UNC\\" + fullPath.substr(2);
    return fullPath;
}
