#pragma once

#include "core/SharedState.h"
#include "records/Records.h"

#include <optional>
#include <string>

namespace oruk {

// What the save window decides: the panel of the selected subject, the count, and the save routine.

inline constexpr const char* kSaveWindowCaption = "經絡能量資料儲存";
inline constexpr const char* kSaveQuestion = "您要將檢測資料存於這個受測者資料中嗎？";
inline constexpr const char* kSaveWindowStatus =
    "請至查詢視窗點選受測者資料，或新增一筆受測者基本資料以供儲存。";

// "將數據儲存至本受測者中": number, name, birthday (short date, empty when 0 or less), sex.
struct SavePanel {
    std::string number, name, birthday, sex;
    friend bool operator==(const SavePanel&, const SavePanel&) = default;
};
SavePanel SavePanelOf(const Subject& s);
// No subject selected: only the sex, from the current subject.
SavePanel SavePanelWithout(bool male);
// "資料總筆數:" of the save window: the subjects six places wide; 0 shows its digit.
std::string SubjectCountText(int subjects);

// The current measurement is already stored unchanged (the row CurMKey names holds its date,
// voltage mode, 24 values and quality scores): the number and name it is stored under and its
// date, for the question before a second copy. Nothing when it is not, or cannot be read.
struct StoredCopy {
    std::string custNo, name;
    double meDate = 0;
};
std::optional<StoredCopy> StoredUnchanged(Records& records, const SharedState& state);
// The Ask-type question before storing such a measurement again.
std::string SaveAgainQuestion(const StoredCopy& copy);

// The save routine: the measurement of the shared state is appended under the selected subject
// row (PREMEA of that row raised only by a newer one, in the same transaction); then the selection
// becomes the current subject and the new row's key CurMKey. On failure the shared state is left
// as it was.
// A measurement dated before the selected subject's birthday is refused (BeforeBirth).
enum class SaveOutcome { Saved, SubjectGone, DatabaseError, ServerLost, BeforeBirth };
SaveOutcome StoreCurrentMeasurement(Records& records, SharedState& state, const Subject& selection);
std::string SaveFailureMessage(SaveOutcome outcome);

} // namespace oruk
