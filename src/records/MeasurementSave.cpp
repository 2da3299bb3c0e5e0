/*
 * Prepares the texts of the measurement save panel, detects when the current measurement already
 * matches a stored row, stores a measurement under a selected subject, and maps each save outcome
 * to a message. StoredUnchanged and StoreCurrentMeasurement turn database exceptions into return
 * values instead of letting them through.
 */
#include "records/MeasurementSave.h"

#include "db/NumberKey.h"

#include <cstdio>

namespace oruk {

SavePanel SavePanelOf(const Subject& s) {
    SavePanel p;
    p.number = s.CustNo;
    p.name = s.Name;
    // A birth value of 0 or less shows no birthday.
    p.birthday = s.Birth > 0 ? ShortDateText(s.Birth) : std::string();
    p.sex = s.Male ? "男性" : "女性";
    return p;
}

SavePanel SavePanelWithout(bool male) {
    SavePanel p;
    p.sex = male ? "男性" : "女性";
    return p;
}

std::string SubjectCountText(int subjects) {
    // "%6d", not "%6.0d": a precision of 0 prints nothing at all for 0.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%6d", subjects);
    return buf;
}

std::optional<StoredCopy> StoredUnchanged(Records& records, const SharedState& state) {
    const MeasurementRecord& current = state.current;
    // StoreCurrentMeasurement sets MKey on success; a value of 0 leaves no row to look up.
    if (current.MKey == 0)
        return std::nullopt;
    try {
        const auto stored = records.FindMeasurement(current.MKey);
        if (!stored)
            return std::nullopt;
        // Scores are stored to one decimal: compared as the row holds them.
        if (stored->MeDate != current.MeDate || stored->HighVoltage != current.HighVoltage ||
            stored->Values != current.Values || ParseStd(stored->Std) != ParseStd(FormatStd(current.Std)))
            return std::nullopt;
        StoredCopy copy{TrimText(stored->CustNo), {}, stored->MeDate};
        // Both numbers go through FoldedNumber before they are compared. On a match the name comes
        // from the shared state with no extra lookup; otherwise it comes from the stored subject,
        // and stays empty if that subject is gone.
        if (FoldedNumber(state.subject.CustNo) == FoldedNumber(stored->CustNo))
            copy.name = TrimText(state.subject.Name);
        else if (const auto subject = records.FindSubject(stored->CustNo))
            copy.name = TrimText(subject->Name);
        return copy;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string SaveAgainQuestion(const StoredCopy& copy) {
    return "這筆檢測資料已經儲存於受測者 [ " + copy.custNo + "  " + copy.name + " ] 之下，測量日期 " +
           ShortDateText(copy.meDate) + " " + TimeText(copy.meDate) + "。\n您確定要再儲存一筆相同的資料嗎？";
}

SaveOutcome StoreCurrentMeasurement(Records& records, SharedState& state, const Subject& selection) {
    std::optional<int> mkey;
    try {
        mkey = records.SaveMeasurementUnderRow(selection.RowId, state.current);
    } catch (const EntryRefused&) {
        return SaveOutcome::BeforeBirth;
    } catch (const DbError& e) {
        return e.GetKind() == DbError::Kind::Connection ? SaveOutcome::ServerLost
                                                        : SaveOutcome::DatabaseError;
    } catch (const std::exception&) {
        return SaveOutcome::DatabaseError;
    }
    if (!mkey)
        return SaveOutcome::SubjectGone;
    // The shared state changes only after a successful save, so a failed save leaves the subject
    // and key as they were.
    state.subject = selection.Info();
    state.current.MKey = *mkey;
    return SaveOutcome::Saved;
}

std::string SaveFailureMessage(SaveOutcome outcome) {
    switch (outcome) {
    case SaveOutcome::Saved:
        return {};
    case SaveOutcome::SubjectGone:
        return "這位受測者已不在資料庫中，數據沒有儲存。請重新選擇受測者。";
    case SaveOutcome::ServerLost:
        return kServerLostMessage;
    case SaveOutcome::BeforeBirth:
        return std::string(kMeasuredBeforeBirthText) + "數據沒有儲存。";
    case SaveOutcome::DatabaseError:
        // A database error leaves the switch and falls through to the message after it.
        break;
    }
    return "資料庫寫入失敗，數據沒有儲存。請確認資料庫檔案可以寫入後再試一次。";
}

} // namespace oruk
