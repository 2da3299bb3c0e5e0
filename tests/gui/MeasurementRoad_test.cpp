#include "MeasurementFixture.h"
#include "charts/ChartMath.h"
#include "measurement/gui/Memnu.h"
#include "records/Records.h"
#include "records/gui/MeCompare.h"
#include "records/gui/MeSave.h"
#include "records/gui/SubjectEditor.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Answers;
using oruk::test::CellsByPosition;
using oruk::test::Click;
using oruk::test::OnNextModal;
using oruk::test::TypeChinese;
using oruk::test::WaitFor;

namespace {

double MeanOf(const PointValues& v) {
    double sum = 0;
    for (int i = 1; i <= kPointCount; ++i)
        sum += v[i];
    return sum / kPointCount;
}

void Type(const QString& text) {
    for (const QChar ch : text)
        QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
}

class MeasurementRoadTest : public oruk::test::WorkDirTest {
protected:
    std::unique_ptr<Workstation> StartSimulated() {
        WorkstationOptions o;
        o.workDir = dir;
        o.device = DeviceKind::Simulated;
        o.simulation.LatencyMs = 1;
        o.simulatedClock = true;
        return std::make_unique<Workstation>(o);
    }
};

} // namespace

// The road of one measurement as an operator goes it, by clicks and keys: measure, save under a
// new subject, clear, type the values of another measurement in another meridian order.
TEST_F(MeasurementRoadTest, MeasureSaveClearAndTypeAgain) {
    InstallBase();
    auto ws = StartSimulated();
    ASSERT_TRUE(RunFirstActivation(*ws));
    SharedState& state = ws->State();
    ASSERT_TRUE(state.DeviceOnline);
    QToolButton* open = ws->MainWindow().Button(1);
    ASSERT_EQ(open->text(), QStringLiteral("經絡測量"));
    ASSERT_TRUE(open->isEnabled());

    bool walked = false;
    OnNextModal<TMedec>([&](TMedec* w) {
        int ended = 0;
        QObject::connect(w, &TMedec::runEnded, [&ended] { ++ended; });
        // Windows of later work stay disabled until they exist; the comparison until 24 values.
        EXPECT_FALSE(w->AnalysisButton->isEnabled());
        EXPECT_FALSE(w->CompareButton->isEnabled());
        Click(w->MeasureButton);
        ASSERT_TRUE(WaitFor([&] { return ended == 1; }, 60000));
        const auto cells = CellsByPosition(*w->Grid);
        for (int pos = 1; pos <= kPointCount; ++pos)
            EXPECT_FALSE(cells[pos].isEmpty()) << "position " << pos;
        ASSERT_TRUE(state.current.IsComplete());
        const MeasurementRecord measured = state.current;

        // The comparison window opens on the measurement just taken and gives the window back.
        ASSERT_TRUE(w->CompareButton->isEnabled());
        bool compared = false;
        OnNextModal<TMeCompare>([&](TMeCompare* c) {
            compared = true;
            EXPECT_EQ(c->Value[0][2]->text().toStdString(), Format("%3.1f", MeanOf(measured.Values)));
            EXPECT_FALSE(c->Input().comparison);
            Click(c->LeaveButton);
        });
        Click(w->CompareButton);
        EXPECT_TRUE(compared);

        // Save under a new subject: the list has no current subject, so add one and say yes.
        auto asked = std::make_shared<QStringList>();
        bool saveWindowSeen = false;
        OnNextModal<TMeSave>([&](TMeSave* s) {
            saveWindowSeen = true;
            EXPECT_FALSE(s->SaveButton->isEnabled());
            OnNextModal<SubjectEditor>([&](SubjectEditor* e) {
                QTest::keyClicks(e->Number, QStringLiteral("P-100"));
                TypeChinese(e->NameBox, QStringLiteral("林美"));
                asked = Answers({true});
                Click(e->SaveButton);
            });
            Click(s->AddButton);
        });
        Click(w->SaveButton);
        ASSERT_TRUE(saveWindowSeen);
        ASSERT_EQ(asked->size(), 1);
        EXPECT_EQ(asked->value(0), QStringLiteral("您要將檢測資料存於這個受測者資料中嗎？"));
        {
            Records records(*ws->Connections().main);
            const auto rows = records.MeasurementsOf("P-100");
            ASSERT_EQ(rows.size(), 1u);
            for (int p = 1; p <= kPointCount; ++p)
                EXPECT_DOUBLE_EQ(rows[0].Values[p], measured.Values[p]) << "point " << p;
            EXPECT_EQ(rows[0].Std.size(), 120u);
            EXPECT_EQ(rows[0].Std, FormatStd(measured.Std));
            EXPECT_DOUBLE_EQ(rows[0].MeDate, measured.MeDate);
            EXPECT_DOUBLE_EQ(records.FindSubject("P-100")->Premea, measured.MeDate);
            EXPECT_EQ(state.current.MKey, rows[0].MKey);
            EXPECT_GT(state.current.MKey, 0);
        }
        EXPECT_EQ(state.subject.CustNo, "P-100");
        EXPECT_EQ(w->NumberText->text(), QStringLiteral("P-100"));
        EXPECT_EQ(w->NameText->text(), QStringLiteral("林美"));

        // Clear, then type another measurement in the alternative meridian order.
        Answers({true});
        Click(w->ClearButton);
        EXPECT_EQ(state.current.MKey, 0);
        EXPECT_EQ(CellsByPosition(*w->Grid)[1], QString());
        state.settings.MeridianOrderMode = 1;
        state.RebuildTables();
        bool typed = false;
        OnNextModal<TMemnu>([&](TMemnu* m) {
            EXPECT_EQ(m->Mode(), ManualEntryMode::Current);
            EXPECT_EQ(m->Grid->ColumnHeader(2), QStringLiteral("大腸"));
            // Keys go to the focus widget, which a busy machine gives only once the window is active.
            m->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m));
            m->Grid->setFocus();
            m->Grid->SetCurrentCell(CellOfPosition(1));
            // Enter moves right along the first row: positions 1, 2, 3.
            for (const QString& v :
                 {QStringLiteral("11.1"), QStringLiteral("22.2"), QStringLiteral("33.3")}) {
                Type(v);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            Click(m->SaveButton);
            typed = true;
        });
        Click(w->ManualButton);
        EXPECT_TRUE(typed);
        // Positions 1, 2, 3 of the alternative order: LU, LI, PC of the left hand.
        EXPECT_DOUBLE_EQ(state.current.Values[1], 11.1);
        EXPECT_DOUBLE_EQ(state.current.Values[6], 22.2);
        EXPECT_DOUBLE_EQ(state.current.Values[2], 33.3);
        EXPECT_DOUBLE_EQ(state.current.Values[3], 0);
        EXPECT_EQ(w->Grid->CellText(CellOfPosition(2)).trimmed(), QStringLiteral("22"));
        EXPECT_FALSE(w->AnalysisButton->isEnabled());
        Click(w->ExitButton);
        walked = true;
    });
    Click(open);
    EXPECT_TRUE(walked);
}
