// Deleting a file that the user chose to delete, and only the file that was
// checked, with every other name it has; a keeper may first copy it, read
// through the deletion's own handle.
//
//   TRemovalResult removal = RemoveInfectedFile(object.Exact, checkedIdentity, &keeper);
//
// Between the check and the deletion a prompt may stay up for minutes, and
// the worm that owns the file's folders can rename them and put links in
// their place. So the removal is one sequence on one handle:
//   1. open the exact path, a link at its end not followed, sharing read
//      access alone: nobody can then write the file or hold it open to
//      delete it (and cancel our deletion); a file the worm holds so does
//      not open, and the deletion fails, honestly;
//   2. compare what opened with the checked identity;
//   3. keep the copy (the keeper reads it through the handle);
//   4. delete it through the handle;
//   5. close the handle and confirm that the path no longer gives the file;
//   6. when the system refused the deletion, drop the copy again (one that
//      was asked for but not seen done may still happen: its copy stays).
// Then the file's other names (hard links) are removed the same way, one by
// one, each opened, compared and confirmed gone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "common/owned_handle.h"
#include "quarantine/kept_copy.h"

// The checked file, open for its removal as said above. Move-only; the file
// is closed when it goes.
class TRemovalTarget {
public:
    // exactPath (a full path as the system spells it) when it opens on the
    // checked file: nothing for a missing file, a folder, a link at the
    // path's end, another identity, a path holding a zero character, or a
    // file that others hold open for writing or deleting.
    static std::optional<TRemovalTarget> Open(const std::wstring& exactPath, const TFileIdentity& checked);

    const std::wstring& ExactPath() const { return exactPath_; }
    const TFileIdentity& Identity() const { return identity_; }
    // FILE_ATTRIBUTE_* as the file had them when it opened.
    std::uint32_t Attributes() const { return attributes_; }
    // The full path the system gives for the open file, its long names, in
    // drive-letter form without a prefix; nothing when it gives none so.
    std::optional<std::wstring> FinalPath() const;
    // Fills content with the file's first content.size() bytes; false when
    // they cannot all be read (the system did not grant read access).
    bool ReadFromStart(std::span<std::uint8_t> content) const;

    // How many names the file has on its volume now; 0 when the system does
    // not tell.
    std::uint32_t LinkCount() const;
    // Every name of the file, this one among them, as full extended-length
    // paths ("\\?\C:\dir\name"); nothing when the system does not list them
    // all.
    std::optional<std::vector<std::wstring>> Names() const;
    // Marks the name it was opened by for deletion: with POSIX semantics,
    // where the system has them, the name goes at once; elsewhere, when the
    // last handle closes. Nothing else about the file changes when this
    // fails.
    bool Delete();

private:
    TRemovalTarget(std::wstring exactPath, TFileHandle file) : exactPath_(std::move(exactPath)), file_(std::move(file)) {}

    std::wstring exactPath_;
    TFileHandle file_;
    TFileIdentity identity_;
    std::uint32_t attributes_ = 0;
};

// What keeps a copy of the file before its deletion, and drops it when the
// deletion then failed.
class TCopyKeeper {
public:
    virtual ~TCopyKeeper() = default;
    // Reads file through its handle; called once, before the deletion.
    virtual TKeptCopy Keep(const TRemovalTarget& file) = 0;
    // Called with what Keep gave, when Kept, if the file was not deleted.
    virtual void Drop(const TKeptCopy& copy) = 0;
};

struct TRemovalResult {
    // The checked path is gone: deleted, and found so once closed.
    bool Deleted = false;
    // Another name of the file still exists, or could not be seen to be
    // gone (the system said there were others and did not list them all).
    // False when nothing was deleted.
    bool OtherNamesRemain = false;
    // The copy the keeper made; None when there is no keeper, or when the
    // file was not deleted: it did not open, or the system refused the
    // deletion (a copy made was dropped). A deletion asked for but not seen
    // done (Deleted false; a system that keeps it pending behind another
    // handle) keeps its copy, as the file may still go.
    TKeptCopy Copy;
};

// Removes the file at exactPath when it is still the checked one, as the
// sequence above says; silent, every failure is in the result. Neither a
// path length limit nor a rewriting of names applies: "nul.exe", "a.exe."
// and "b.exe " are deleted by their exact name. keeper may be null.
TRemovalResult RemoveInfectedFile(const std::wstring& exactPath, const TFileIdentity& checked, TCopyKeeper* keeper);
