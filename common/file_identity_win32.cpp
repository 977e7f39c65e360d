/*
 * Reads a file's identity, stamp and attributes from an open handle, or from a path opened for its
 * attributes alone with every sharing mode allowed. IdentityOf takes the volume serial, index,
 * size and write time from one query. StampOf skips the volume: it reads the index through the
 * native call, and the size and write time through two handle queries. The path forms open a
 * handle, query it and let it go, so their result tells only what the path named at that moment.
 */
#include "common/file_identity.h"

#include "common/handle.h"
#include "common/module_export.h"
#include "common/object_path.h"

std::optional<TFileIdentity> IdentityOf(void* handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    TFileIdentity identity;
    // The halves are joined high first: high 1 and low 5 give 4294967301.
    identity.Id = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    identity.Size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    identity.LastWriteTime =
        (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    return identity;
}

namespace {

// What path names now, links followed, for its attributes alone. Folders
// open only with the backup flag; attribute access meets no sharing mode.
TFileHandle OpenForAttributes(const std::string& path)
{
    return TFileHandle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

TFileHandle OpenForAttributes(const std::wstring& exactPath)
{
    if (exactPath.find(L'\0') != std::wstring::npos) return TFileHandle();  // cut there, it would name another file
    return TFileHandle(CreateFileW(ExtendedLengthPath(exactPath).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// NtQueryInformationFile's class for the file's index on its volume, which
// no documented Win32 call gives without the volume's serial number too.
constexpr ULONG kFileInternalInformation = 6;

std::optional<std::uint64_t> FileIndexOf(HANDLE handle)
{
    // Looked up once, on the first call, and kept for the process.
    static const auto query = NtdllExport<TNtQueryInformationFile>("NtQueryInformationFile");
    TIoStatusBlock status{};
    LARGE_INTEGER index{};
    // A missing export or a negative status gives nothing, and StampOf then gives nothing too.
    if (!query || query(handle, &status, &index, sizeof index, kFileInternalInformation) < 0) return std::nullopt;
    return static_cast<std::uint64_t>(index.QuadPart);
}

} // namespace

std::optional<TFileStamp> StampOf(void* handle)
{
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    const std::optional<std::uint64_t> index = FileIndexOf(handle);
    // If any of the three queries fails, there is no stamp at all.
    if (!index || !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    // EndOfFile is the size in bytes, the same value that IdentityOf reads from nFileSize.
    return TFileStamp{*index, static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
                      static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart)};
}

namespace {

template <typename TPath>
std::optional<TFileStamp> StampOfPath(const TPath& path)
{
    const TFileHandle handle = OpenForAttributes(path);
    // A path that cannot be opened, because it is missing or refused, gives nothing.
    if (!handle) return std::nullopt;
    return StampOf(handle.Get());
}

template <typename TPath>
std::optional<TFileIdentity> IdentityOfPath(const TPath& path)
{
    const TFileHandle handle = OpenForAttributes(path);
    if (!handle) return std::nullopt;
    return IdentityOf(handle.Get());
}

} // namespace

// Both spellings share one template; only the overload of OpenForAttributes differs by path type.
std::optional<TFileStamp> StampAt(const std::string& path) { return StampOfPath(path); }
std::optional<TFileStamp> StampAt(const std::wstring& exactPath) { return StampOfPath(exactPath); }
std::optional<TFileIdentity> IdentityAt(const std::string& path) { return IdentityOfPath(path); }
std::optional<TFileIdentity> IdentityAt(const std::wstring& exactPath) { return IdentityOfPath(exactPath); }

std::optional<std::uint32_t> AttributesOf(void* handle)
{
    // Only the attributes are used; the reparse tag read with them is ignored.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return std::nullopt;
    return tag.FileAttributes;
}

// An attribute query that fails counts as no link.
bool IsLinkHandle(void* handle) { return AttributesOf(handle).value_or(0) & FILE_ATTRIBUTE_REPARSE_POINT; }
