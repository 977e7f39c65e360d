#include "process/file_removal.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file.h"
#include "common/handle.h"
#include "common/module_export.h"
#include "common/object_path.h"

namespace {

// The deletion with POSIX semantics (Windows 10 1607 and later; the
// read-only flag from 1809): the name goes at once, other handles open or
// not, and a read-only file needs no change of its attributes first.
// Declared here, under names of their own, as the headers declare them for
// those versions only.
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct TDispositionEx {
    DWORD Flags;
};

// The longest path the system takes, in characters, with its end.
constexpr DWORD kLongestPath = 32768;

// The attributes a handle may set again; the others (compressed, sparse...)
// tell how the file is stored and are refused there.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;

// The path itself, a link at its end not followed, sharing read access
// alone. The backup flag lets the backup and restore privileges, where the
// program holds them, read and delete whatever the file's DACL says.
TFileHandle OpenName(const std::wstring& exactPath, DWORD access)
{
    return TFileHandle(CreateFileW(ExtendedLengthPath(exactPath).c_str(), access, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    return info;
}

bool SetDisposition(HANDLE file, DWORD flags)
{
    TDispositionEx disposition{flags};
    return SetFileInformationByHandle(file, kFileDispositionInfoEx, &disposition, sizeof disposition) != 0;
}

// How a system that lacks the flags asked for refuses them.
bool IsRefusedAsUnknown(DWORD error)
{
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// True when path no longer gives the file id: nothing there, or another file.
bool IsGoneFrom(const std::wstring& path, const TFileId& id)
{
    const std::optional<TFileIdentity> now = IdentityAt(path);
    return !now || now->Id != id;
}

enum class TDeletion {
    Refused,      // the system refused it: the file stays
    Unconfirmed,  // asked for, yet the name still gives the file
    Confirmed,    // the name no longer gives the file
};

// Deletes the name that target was opened by and closes it, then looks
// whether that name still gives the file. Unconfirmed is a deletion that a
// system keeps pending while another handle holds the file (Windows refuses
// to open such a file, Wine opens it), or a name made again at once.
TDeletion DeleteAndConfirm(std::optional<TRemovalTarget>& target)
{
    const std::wstring path = target->ExactPath();
    const TFileId id = target->Identity().Id;
    const bool marked = target->Delete();
    target.reset();  // without POSIX semantics the name goes only now
    if (!marked) return TDeletion::Refused;
    return IsGoneFrom(path, id) ? TDeletion::Confirmed : TDeletion::Unconfirmed;
}

// NtQueryInformationFile's class for a file's names: for each, the id of
// its folder and its name there. (FindFirstFileNameW gives the same, where
// the system has it; this way they are read through the handle held.)
constexpr ULONG kFileHardLinkInformation = 46;
constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);
// NTFS allows 1024 names of 255 characters each: this holds them all.
constexpr ULONG kLargestLinksInformation = 1024 * 1024;
constexpr std::size_t kLinksHeaderSize = 8;        // BytesNeeded, EntriesReturned
constexpr std::size_t kLinkEntryNameOffset = 20;   // NextEntryOffset, ParentFileId, FileNameLength
constexpr std::size_t kLinkEntryIdOffset = 4;
constexpr std::size_t kLinkEntryLengthOffset = 12;

template <typename T>
T ValueAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The FILE_LINKS_INFORMATION of file, whole; nothing when the system does
// not give it (Wine, a file system without hard links).
std::optional<std::vector<std::uint8_t>> LinksInformationOf(HANDLE file)
{
    static const auto query = NtdllExport<TNtQueryInformationFile>("NtQueryInformationFile");
    if (!query) return std::nullopt;
    std::vector<std::uint8_t> bytes(4096);
    for (;;) {
        TIoStatusBlock status{};
        const LONG result = query(file, &status, bytes.data(), static_cast<ULONG>(bytes.size()), kFileHardLinkInformation);
        if (result >= 0) return bytes;
        const ULONG needed = ValueAt<ULONG>(bytes, 0);
        if (result != kStatusBufferOverflow || needed <= bytes.size() || needed > kLargestLinksInformation)
            return std::nullopt;
        bytes.assign(needed, 0);
    }
}

// Calls onLink with the folder id and name of each entry of links, as long
// as it returns true; false when it stopped, or when an entry does not fit
// in what the system filled (then no entry after it is read).
template <typename TOnLink>
bool ForEachLink(const std::vector<std::uint8_t>& links, TOnLink onLink)
{
    const std::size_t size = links.size();
    if (size < kLinksHeaderSize) return false;
    const ULONG count = ValueAt<ULONG>(links, 4);
    std::size_t at = kLinksHeaderSize;
    for (ULONG i = 0; i < count; ++i) {
        if (kLinkEntryNameOffset > size || at > size - kLinkEntryNameOffset) return false;
        const ULONG next = ValueAt<ULONG>(links, at);
        const ULONG nameBytes = ValueAt<ULONG>(links, at + kLinkEntryLengthOffset) * sizeof(wchar_t);
        if (nameBytes > size - at - kLinkEntryNameOffset) return false;
        std::wstring name(nameBytes / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), links.data() + at + kLinkEntryNameOffset, nameBytes);
        if (!onLink(ValueAt<std::uint64_t>(links, at + kLinkEntryIdOffset), std::wstring_view(name))) return false;
        if (next == 0) return i + 1 == count;
        at += next;
    }
    return true;
}

// The full extended-length path of the folder whose id on file's volume is
// folderId; nothing when it cannot be opened or has no drive-letter path.
std::optional<std::wstring> FolderPathById(HANDLE file, std::uint64_t folderId)
{
    FILE_ID_DESCRIPTOR id{};
    id.dwSize = sizeof id;
    id.Type = FileIdType;
    id.FileId.QuadPart = static_cast<LONGLONG>(folderId);
    const TFileHandle folder(OpenFileById(file, &id, FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          FILE_FLAG_BACKUP_SEMANTICS));
    if (!folder) return std::nullopt;
    std::vector<wchar_t> path(kLongestPath);
    const DWORD length = GetFinalPathNameByHandleW(folder.Get(), path.data(), kLongestPath,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= kLongestPath) return std::nullopt;
    std::wstring full(path.data(), length);
    if (full.rfind(L"\\\\?\\", 0) != 0) return std::nullopt;
    while (full.back() == L'\\') full.pop_back();  // a volume's root ends with one
    return full;
}

// Removes each of names, the names of the checked file once the checked
// path is gone, as the checked path was: true when the file has no name
// left, that is every name was deleted or gone, and the last one opened was
// then the file's only name (so that none was added, or left unlisted,
// meanwhile). A name gone already (the checked path, or one that went
// meanwhile) is not in the counts read after it went.
bool RemoveOtherNames(const std::vector<std::wstring>& names, const TFileIdentity& checked)
{
    std::uint32_t linksAtLast = 0;
    for (const std::wstring& name : names) {
        std::optional<TRemovalTarget> target = TRemovalTarget::Open(name, checked);
        if (!target) {
            if (!IsGoneFrom(name, checked.Id)) return false;
            continue;
        }
        linksAtLast = target->LinkCount();
        if (DeleteAndConfirm(target) != TDeletion::Confirmed) return false;
    }
    return linksAtLast == 1;
}

} // namespace

std::optional<TRemovalTarget> TRemovalTarget::Open(const std::wstring& exactPath, const TFileIdentity& checked)
{
    if (exactPath.empty() || exactPath.find(L'\0') != std::wstring::npos) return std::nullopt;
    // Read access is for the copy; a file that refuses it is deleted all the same.
    constexpr DWORD kAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
    TFileHandle file = OpenName(exactPath, kAccess | FILE_READ_DATA);
    if (!file) file = OpenName(exactPath, kAccess);
    if (!file || IsLinkHandle(file.Get())) return std::nullopt;
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(file.Get());
    const std::optional<TFileIdentity> identity = IdentityOf(file.Get());
    if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || identity != checked) return std::nullopt;
    TRemovalTarget target(exactPath, std::move(file));
    target.identity_ = *identity;
    target.attributes_ = info->dwFileAttributes;
    return target;
}

std::optional<std::wstring> TRemovalTarget::FinalPath() const
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file_.Get(), path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < path.size()) break;
        path.resize(length + 1);
    }
    std::wstring full = path.data();
    const std::wstring_view prefix = L"\\\\?\\";
    if (full.compare(0, prefix.size(), prefix) == 0) full.erase(0, prefix.size());
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\') return std::nullopt;  // "UNC\..." and the like
    return full;
}

bool TRemovalTarget::ReadFromStart(std::span<std::uint8_t> content) const
{
    const LARGE_INTEGER start{};
    return SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN) &&
           ReadExactly(file_.Get(), content.data(), content.size());
}

std::uint32_t TRemovalTarget::LinkCount() const
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(file_.Get());
    return info ? info->nNumberOfLinks : 0;
}

std::optional<std::vector<std::wstring>> TRemovalTarget::Names() const
{
    const std::optional<std::vector<std::uint8_t>> links = LinksInformationOf(file_.Get());
    if (!links) return std::nullopt;
    std::vector<std::wstring> names;
    const bool complete = ForEachLink(*links, [&](std::uint64_t folderId, std::wstring_view name) {
        const std::optional<std::wstring> folder = FolderPathById(file_.Get(), folderId);
        if (folder) names.push_back(*folder + L"\\" + std::wstring(name));
        return folder.has_value();
    });
    if (!complete) return std::nullopt;
    return names;
}

bool TRemovalTarget::Delete()
{
    HANDLE file = file_.Get();
    if (SetDisposition(file, kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly)) return true;
    if (!IsRefusedAsUnknown(GetLastError())) return false;
    // An older system: a read-only file must lose that attribute to be
    // deleted, and gets it back when the deletion fails.
    const bool readOnly = (attributes_ & FILE_ATTRIBUTE_READONLY) != 0;
    const DWORD kept = attributes_ & kSettableAttributes;
    if (readOnly && !SetAttributesOf(file, kept & ~DWORD{FILE_ATTRIBUTE_READONLY})) return false;
    if (SetDisposition(file, kDispositionDelete | kDispositionPosixSemantics) ||
        (IsRefusedAsUnknown(GetLastError()) && MarkForDeletion(file)))
        return true;
    if (readOnly) SetAttributesOf(file, kept);
    return false;
}

TRemovalResult RemoveInfectedFile(const std::wstring& exactPath, const TFileIdentity& checked, TCopyKeeper* keeper)
{
    std::optional<TRemovalTarget> target = TRemovalTarget::Open(exactPath, checked);
    if (!target) return {};
    TRemovalResult result;
    if (keeper) result.Copy = keeper->Keep(*target);
    // Read last before the deletion; more than one: the names are listed
    // while this handle still holds the file.
    const std::uint32_t links = target->LinkCount();
    const std::optional<std::vector<std::wstring>> names =
        links == 1 ? std::vector<std::wstring>{} : target->Names();
    const TDeletion deletion = DeleteAndConfirm(target);
    result.Deleted = deletion == TDeletion::Confirmed;
    // A deletion that may still happen keeps its copy.
    if (deletion == TDeletion::Refused) {
        if (keeper && result.Copy.Outcome == TCopyOutcome::Kept) keeper->Drop(result.Copy);
        result.Copy = {};
    }
    if (!result.Deleted) return result;
    result.OtherNamesRemain = links != 1 && (!names || !RemoveOtherNames(*names, checked));
    return result;
}
