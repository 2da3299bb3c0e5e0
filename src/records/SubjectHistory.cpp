#include "records/SubjectHistory.h"

namespace oruk {

std::optional<Subject> StoredSubjectOf(Records& records, const SubjectInfo& current) {
    const std::vector<Subject> rows = records.SubjectsNumbered(current.CustNo);
    if (rows.empty())
        return std::nullopt;
    for (const Subject& s : rows)
        if (TrimText(s.Name) == TrimText(current.Name) && s.Birth == current.Birth)
            return s;
    return rows.front();
}

SubjectHistory LoadSubjectHistory(Records& records, const Subject& subject, const DisplayTables& tables) {
    SubjectHistory h;
    h.subject = subject;
    // The same sex and birth date the analysis window scores a loaded visit with.
    const SubjectInfo who = subject.Info();
    h.history = BuildHistory(records.VisitsOf(subject.CustNo), who.Male, who.Birth, tables);
    return h;
}

} // namespace oruk
