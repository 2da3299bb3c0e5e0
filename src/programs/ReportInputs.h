#pragma once

#include "charts/AnalysisReport.h"
#include "core/Settings.h"
#include "programs/ProgramMatching.h"

#include <string>
#include <vector>

namespace oruk {

class ProgramLibrary;

// The report's input for an analysed measurement, the same from the window and the command line:
// subject, record, result, the three text lists, titles from the settings. Texts, programs and
// the treatment record are added by the caller.
ReportInput MakeReportInput(const SubjectInfo& subject, const MeasurementRecord& record,
                            const AnalysisResult& result, const DisplayTables& tables,
                            const Settings& settings, const ReportOptions& options, double today);

// The matched user programs with their descriptions, in match order.
std::vector<ReportProgram> ReportProgramsFor(const std::vector<ProgramMatch>& matches,
                                             ProgramLibrary& library);

// The treatment record as the report wraps it: stored line breaks (CR LF) become plain ones.
std::string ReportTreatmentText(const std::string& text);

} // namespace oruk
