/*
 * Runs on both engines. It checks that a subject's visits are listed oldest first, keep their
 * stored values and leave out other subjects' measurements. It then checks that the loaded history
 * takes sex and birthday from the subject and does not count the visit with a zeroed value as
 * complete.
 */
#include "RecordsFixture.h"
#include "records/Records.h"
#include "records/SubjectHistory.h"

namespace oruk::test {
namespace {

class SubjectHistoryTest : public MainDatabaseTest {
protected:
    // Every value is the given number except index 5, which is 7 higher, so positions can be told
    // apart.
    MeasurementRecord Measurement(double date, double value) {
        MeasurementRecord r;
        r.MeDate = date;
        r.Values.fill(value);
        r.Values[5] = value + 7;
        return r;
    }
    Records records{db};
};
ORUK_ON_BOTH_ENGINES(SubjectHistoryTest);

TEST_P(SubjectHistoryTest, VisitsComeOldestFirstWithTheirValuesAndOnlyTheSubjects) {
    Subject s;
    s.CustNo = "Ab-1";
    s.Name = "王小明";
    s.Male = false;
    s.Birth = 29221;
    ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
    Subject other;
    other.CustNo = "Ab-2";
    other.Name = "李大同";
    ASSERT_EQ(records.AddSubject(other).outcome, SubjectChange::Done);
    // Saved out of date order, so the listing's order must come from the dates and not from
    // insertion; of the two on 46000.25, the one saved first is listed first.
    const int late = *records.SaveMeasurement("Ab-1", Measurement(46100.75, 40));
    const int early = *records.SaveMeasurement("Ab-1", Measurement(46000.25, 30));
    const int sameDay = *records.SaveMeasurement("Ab-1", Measurement(46000.25, 35));
    MeasurementRecord partial = Measurement(46050, 33);
    // Zeroing this one value makes the visit incomplete, so CompleteCount sees three of the four.
    partial.Values[24] = 0;
    const int gap = *records.SaveMeasurement("Ab-1", partial);
    // A measurement of the other subject, which must not appear in the list.
    ASSERT_TRUE(records.SaveMeasurement("Ab-2", Measurement(46020, 50)));

    // The number is matched without letter case, as every list of the subject's measurements.
    const auto visits = records.VisitsOf("aB-1");
    ASSERT_EQ(visits.size(), 4u);
    EXPECT_EQ(visits[0].MKey, early);
    EXPECT_EQ(visits[1].MKey, sameDay);
    EXPECT_EQ(visits[2].MKey, gap);
    EXPECT_EQ(visits[3].MKey, late);
    EXPECT_DOUBLE_EQ(visits[3].MeDate, 46100.75);
    EXPECT_DOUBLE_EQ(visits[0].Values[1], 30);
    EXPECT_DOUBLE_EQ(visits[0].Values[5], 37);
    EXPECT_DOUBLE_EQ(visits[2].Values[24], 0);

    const SubjectHistory h =
        LoadSubjectHistory(records, *records.FindSubject("Ab-1"), DefaultDisplayTables());
    ASSERT_EQ(h.history.visits.size(), 4u);
    EXPECT_FALSE(h.history.male);
    EXPECT_DOUBLE_EQ(h.history.birth, 29221);
    EXPECT_EQ(h.history.CompleteCount(), 3);
    EXPECT_FALSE(h.history.visits[2].complete);
    EXPECT_TRUE(records.VisitsOf("nobody").empty());
}

} // namespace
} // namespace oruk::test
