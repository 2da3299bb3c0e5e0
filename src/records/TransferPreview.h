#pragma once

#include <string>
#include <vector>

namespace oruk {

// One data set of an append import: what the transfer file holds and where each row goes.
// inFile = added + present + conflicting.
struct TransferCounts {
    int inFile = 0;
    int added = 0;       // new to the main database
    int present = 0;     // already there (or a repeat of a row added from the same file): skipped
    int conflicting = 0; // under a number that the main database holds for someone else
};

// A number the transfer file uses for a different subject (or program) than the main database
// (or than the file itself, elsewhere): appending it would attach the rows of one to the other.
struct NumberConflict {
    bool program = false;          // a program number, else a subject number
    std::string number;            // as the transfer file writes it
    std::vector<std::string> here; // who holds it in the main database ("王小明（生日 1980-05-01）")
    std::vector<std::string> incoming; // who holds it in the transfer file
};

// What appending the chosen data sets of a transfer file adds, skips and cannot take. Before the
// import it is the preview; after it, what was done.
struct ImportPreview {
    bool programs = false; // the data sets that come over (chosen and not empty)
    bool records = false;
    TransferCounts subjects, measurements, programRows;
    std::vector<NumberConflict> conflicts;
};

// A subject as the conflict message names it: the name, with the birthday when one is stored.
std::string PersonText(const std::string& name, double birthday);

// The refusal of an append that meets conflicting numbers, naming each number and both sides.
std::string ConflictText(const std::vector<NumberConflict>& conflicts);

// The lines shown after "資料匯入成功，資料已經附加 !!": added and skipped per data set.
std::string AppendedCountsText(const ImportPreview& done);

// The preview table of the import page: one row per data set that comes over, with the texts of
// the columns "檔案內容" (in the file), "將新增" (to add), "已存在 略過" (present, skipped),
// "編號衝突" (number conflict).
struct PreviewRow {
    std::string caption;
    std::string inFile, added, present, conflicting;
};
std::vector<PreviewRow> PreviewRows(const ImportPreview& preview);

} // namespace oruk
