#pragma once

#include "records/Records.h"

#include <string>
#include <vector>

namespace oruk {

// The record browser's questions and notices about subjects and measurements. Measurements name
// their subject by number only, so where two subjects share a number (an older file, an appending
// import) the texts say what happens to that number's measurements.

// "確定要刪除本受測者的所有資料嗎? (包括所有檢測資料)" with the subject's number and name; when
// other subjects (sameNumber holds every subject with the number, the chosen one among them) share
// the number, the question names them and says the measurements stay.
std::string DeleteSubjectQuestion(const Subject& subject, const std::vector<Subject>& sameNumber);

// "確定要刪除這筆經絡能量數據嗎?" with the measurement's date and time.
std::string DeleteMeasurementQuestion(const StoredMeasurement& measurement);

// After a subject sharing its number with others was renumbered: its old number's measurements
// stayed under that number. Empty when nobody else had the number or the number did not change.
std::string MeasurementsStayedNotice(const Subject& before, const Subject& after,
                                     const std::vector<Subject>& sameNumber);

} // namespace oruk
