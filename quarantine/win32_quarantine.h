// The program's quarantine on Windows: the copy kept through the deletion's
// own handle, the list of entries, and the restore of one.
//
//   TWin32Quarantine quarantine;                      // %ProgramData%\Purvane\Quarantaine
//   quarantine.Prepare();                             // before the first deletion
//   TQuarantineKeeper keeper(quarantine, "Worm.X");   // one removal's copy
//   RemoveInfectedFile(path, checked, &keeper);
//   report += QuarantineListText(quarantine.List());          // /quarantaine
//   const TRestoreResult r = quarantine.Restore(id);          // /restaurer:ID
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "process/file_removal.h"
#include "quarantine/quarantine.h"
#include "quarantine/win32_quarantine_store.h"

struct TRestoreResult {
    bool Restored = false;
    // For the report, in French (Windows-1252): where the file went back,
    // or why it did not.
    std::string Text;
};

class TWin32Quarantine {
public:
    // In %ProgramData%\Purvane\Quarantaine.
    TWin32Quarantine();
    // In base\Purvane\Quarantaine.
    explicit TWin32Quarantine(std::wstring base, std::wstring secretKey = QUARANTINE_SECRET_KEY);

    // Makes the folders and the secret ready (protected, checked, set aside
    // and made anew when they are not the program's) and reads what the
    // folder holds, so that no Keep of the run has this to do while it holds
    // an infected file. Keep does it itself when this was not called.
    void Prepare() { quarantine_.Prepare(); }
    // Keeps a copy of file, read through the deletion's handle once it was
    // found to be the checked file; its path and malwareName go in its
    // record. Failed when the handle cannot read (it lacks read access).
    TKeptCopy Keep(const TRemovalTarget& file, const std::string& malwareName);
    // Every entry that passes its MAC, oldest first, and how many did not.
    TQuarantineList List() { return quarantine_.List(); }
    std::vector<TQuarantineEntry> Entries() { return quarantine_.Entries(); }
    // Puts the file of entry id back at its original path, byte for byte
    // (its MD5 checked) with its attributes, then removes the entry. Refused
    // when a file is there already (nothing is overwritten), when a folder
    // on the path is missing or is now a link, when the path is not a plain
    // drive path (a device name, a stream, "..": see FoldersOfRestorablePath),
    // or when the entry is missing, damaged or not the program's; the entry
    // then stays. The 32-bit build writes System32's files through Sysnative.
    TRestoreResult Restore(const std::string& id);
    bool Remove(const std::string& id) { return quarantine_.Remove(id); }

    // Where the entries are, ending with "\".
    std::wstring FolderPath() const { return store_.FolderPath(); }

private:
    TWin32QuarantineStore store_;
    TQuarantine quarantine_;
};

// The quarantine's part in one removal: the copy kept under malwareName,
// and removed again when the file then was not deleted.
class TQuarantineKeeper final : public TCopyKeeper {
public:
    TQuarantineKeeper(TWin32Quarantine& quarantine, std::string malwareName)
        : quarantine_(quarantine), malwareName_(std::move(malwareName))
    {
    }
    TKeptCopy Keep(const TRemovalTarget& file) override { return quarantine_.Keep(file, malwareName_); }
    void Drop(const TKeptCopy& copy) override { quarantine_.Remove(copy.Id); }

private:
    TWin32Quarantine& quarantine_;
    std::string malwareName_;
};
