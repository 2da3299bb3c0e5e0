/*
 * Assembles the report's inputs from an analysed measurement, looks up the description of each
 * matched program, and normalises the stored line breaks of the treatment text.
 */
#include "programs/ReportInputs.h"

#include "programs/ProgramLibrary.h"

namespace oruk {

ReportInput MakeReportInput(const SubjectInfo& subject, const MeasurementRecord& record,
                            const AnalysisResult& result, const DisplayTables& tables,
                            const Settings& settings, const ReportOptions& options, double today) {
    ReportInput in;
    in.subject = subject;
    in.record = record;
    in.result = result;
    in.tables = tables;
    in.options = options;
    in.reportTitle = settings.ReportTitle;
    in.orgName = settings.OrgName;
    in.orgUnit = settings.OrgUnit;
    in.today = today;
    in.findings = FindingItems(result);
    in.prescriptions = PrescriptionItems(result);
    in.diet = DietItems(result);
    return in;
}

std::vector<ReportProgram> ReportProgramsFor(const std::vector<ProgramMatch>& matches,
                                             ProgramLibrary& library) {
    std::vector<ReportProgram> programs;
    for (const ProgramMatch& m : matches) {
        // A program deleted since the match still appears in the report, under its matched name
        // with an empty description.
        const auto program = library.FindProgramByKey(m.MKey);
        programs.push_back({m.ProName, program ? program->ProData : std::string()});
    }
    return programs;
}

std::string ReportTreatmentText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // A CR directly followed by LF is dropped and the LF is kept; a lone CR becomes LF. For
    // example "a\r\nb\rc" gives "a\nb\nc".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r')
            out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n')
            out += '\n';
    }
    return out;
}

} // namespace oruk
