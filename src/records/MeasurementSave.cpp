#include "records/MeasurementSave.h"

#include <cstdio>

namespace oruk {

SavePanel SavePanelOf(const Subject& s) {
    SavePanel p;
    p.number = s.CustNo;
    p.name = s.Name;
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
    char buf[32];
    std::snprintf(buf, sizeof buf, "%6.0d", subjects);
    return buf;
}

SaveOutcome StoreCurrentMeasurement(Records& records, SharedState& state, const Subject& selection) {
    std::optional<int> mkey;
    try {
        mkey = records.SaveMeasurement(selection.CustNo, state.current);
    } catch (const DbError& e) {
        return e.GetKind() == DbError::Kind::Connection ? SaveOutcome::ServerLost
                                                        : SaveOutcome::DatabaseError;
    } catch (const std::exception&) {
        return SaveOutcome::DatabaseError;
    }
    if (!mkey)
        return SaveOutcome::SubjectGone;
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
    case SaveOutcome::DatabaseError:
        break;
    }
    return "資料庫寫入失敗，數據沒有儲存。請確認資料庫檔案可以寫入後再試一次。";
}

} // namespace oruk
