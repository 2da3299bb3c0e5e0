#include "records/SubjectHistory.h"

namespace oruk {

SubjectHistory LoadSubjectHistory(Records& records, const Subject& subject, const DisplayTables& tables) {
    SubjectHistory h;
    h.subject = subject;
    // The same sex and birth date the analysis window scores a loaded visit with.
    const SubjectInfo who = subject.Info();
    h.history = BuildHistory(records.VisitsOf(subject.CustNo), who.Male, who.Birth, tables);
    return h;
}

} // namespace oruk
