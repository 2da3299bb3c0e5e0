#pragma once

#include "db/DbSession.h"
#include "records/TransferPreview.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace oruk {

// The two data sets of a transfer: programs (MEPRO, MEPRDT) and case data (MECUST, MEDATA).
struct TransferChoice {
    bool programs = false;
    bool records = false;
};

class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // 0 … 100; called after each part of the work (a file copy, a check, a table or a slice of one).
    virtual void Progress(int /*percent*/) {}
    // Appending: what the transfer file would add and skip, before anything changes. No: nothing
    // is imported.
    virtual bool ConfirmAppend(const ImportPreview& /*preview*/) { return true; }
};

struct TransferOutcome {
    bool ok = false;
    int errorCode = 0;                // the system's error number of a failed file copy, 0 otherwise
    std::string message;              // the closing notice: success, or the error text
    std::vector<std::string> skipped; // notices for empty source data sets (import)
    std::string detail;               // the database's own words on a failure, for the log only
    bool declined = false;            // the operator said no to the append: nothing changed
    ImportPreview counts;             // appending: what the file held and what was (or would be) added
};

// Error numbers as the transfer window names them, from the errno of a failed file operation:
// 2 file missing, 5 access denied, 19 write protected, 21 not ready, 30 read fault, 112 disk full.
int TransferErrorCode(int errnoValue);
// The text for an error number; other numbers: "資料匯出錯誤 !! ErrorCode[n]，" (or 匯入 on import).
std::string TransferErrorText(int code, bool exporting);

inline constexpr const char* kExportOk = "資料匯出成功 !!";
// An append's notice follows it with the counts (AppendedCountsText) on the next lines.
inline constexpr const char* kImportAppended = "資料匯入成功，資料已經附加 !!";
inline constexpr const char* kImportReplaced = "資料匯入成功，原有的資料已被取代 !!";
inline constexpr const char* kSkipPrograms = "來源的 [專家療程] 資料是空的，將跳過匯入動作。";
inline constexpr const char* kSkipRecords = "來源的 [病歷檢測] 資料是空的，將跳過匯入動作。";
// Appending to a server database subjects whose numbers it already holds (numbers are unique there).
inline constexpr const char* kImportDuplicateNumbers =
    "匯入的受測者編號已經存在於伺服器的資料庫中，資料沒有匯入 !!";
// The server could not be reached: nothing was exported or imported.
inline constexpr const char* kTransferServerLost = "無法連線到資料庫伺服器 !!";
inline constexpr const char* kExportRetry = " 請排除問題後重新匯出資料。";
inline constexpr const char* kImportRetry = " 請排除問題後重新匯入資料。";

// The working copy a transfer builds or reads in the working directory (never "MeTran.mdb" itself).
std::filesystem::path WorkingTransferFile(const std::filesystem::path& workDir);

// Whether a folder holds a transfer file "MeTran.mdb" to import.
bool TransferFileAvailable(const std::filesystem::path& folder);

// Copies a whole file; 0 on success, else the errno of the failing step. The transfer copies with
// CopyFileAtomically; a test passes a copy that fails as a given medium would.
using TransferFileCopy =
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The refusal of an export whose destination names a directory, device or FIFO (never replaced).
std::string ExportDestinationRefusedText(const std::filesystem::path& destination);

// Writes folder/MeTran.mdb: a fresh copy of the template holding the chosen data sets. The file is
// built in the working directory and copied over when complete, so a failed export never leaves a
// half-written transfer file at the destination.
TransferOutcome ExportTransfer(DbSession& main, const std::filesystem::path& workDir,
                               const std::filesystem::path& folder, TransferChoice choice,
                               TransferObserver& observer, const TransferFileCopy& copy = {});

// Reads folder/MeTran.mdb into the main database, appending or replacing the chosen data sets.
// The chosen tables are checked first: a missing table or column (other than those older files
// lack) or a value that cannot be read as its column's kind refuses the import with a message that
// names them. The copy is one transaction: on any failure the main database is as before.
// Appending adds only what the main database does not hold yet (see PreviewAppend); a number held
// for a different subject or program refuses the whole import naming both sides. The observer is
// asked to confirm the counts before anything is written.
TransferOutcome ImportTransfer(DbSession& main, const std::filesystem::path& workDir,
                               const std::filesystem::path& folder, TransferChoice choice, bool replace,
                               TransferObserver& observer, const TransferFileCopy& copy = {});

// The checks, conversions and one transaction of ImportTransfer on a transfer database already in
// place: `source` is what SQLite attaches (the file URI of the working copy, or a database it holds
// in memory). A server import stages the converted rows in workDir.
TransferOutcome ImportTransferDatabase(DbSession& main, const std::string& source,
                                       const std::filesystem::path& workDir, TransferChoice choice,
                                       bool replace, TransferObserver& observer);

} // namespace oruk
