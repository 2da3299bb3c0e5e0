#include "MeasurementFixture.h"
#include "analysis/gui/Meany.h"
#include "analysis/gui/PrintOptionsPanel.h"
#include "app/gui/MeForm.h"
#include "records/Records.h"
#include "records/gui/MeSave.h"
#include "records/gui/SubjectEditor.h"
#include "widgets/ReportPrinting.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

QWidget* Focused() {
    return QApplication::focusWidget();
}

// Keys reach a window once it is the active one.
bool Active(QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w) && WaitFor([w] { return Focused() && Focused()->window() == w; });
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (!Focused()) {
        ADD_FAILURE() << "no control has the focus";
        return;
    }
    QTest::keyClick(Focused(), key, modifiers);
}

// Tab through the window until `target` has the focus; false when a whole round never reaches it.
bool TabTo(QWidget* target) {
    for (int i = 0; i < 120 && Focused() != target; ++i)
        Press(Qt::Key_Tab);
    return Focused() == target;
}

// Answers the next message with Enter where its focus stands and keeps its text.
std::shared_ptr<QString> EnterOnNextMessage() {
    auto text = std::make_shared<QString>();
    OnNextModal<TMeMsag>([text](TMeMsag* m) {
        ASSERT_TRUE(Active(m));
        *text = m->Memo1->toPlainText();
        Press(Qt::Key_Return);
    });
    return text;
}

class KeyboardRoadTest : public oruk::test::WorkDirTest {};

} // namespace

// Measure, save under a new subject, analyse, print to a PDF file and leave, by keys alone.
TEST_F(KeyboardRoadTest, MeasureSaveAnalysePrintAndLeave) {
    InstallBase();
    WorkstationOptions o;
    o.workDir = dir;
    o.device = DeviceKind::Simulated;
    o.simulation.LatencyMs = 1;
    o.simulatedClock = true;
    Workstation ws(o);
    ASSERT_TRUE(RunFirstActivation(ws));
    SharedState& state = ws.State();
    ASSERT_TRUE(state.DeviceOnline);
    ChoosePdfFile(QString::fromStdString((dir / "setup.pdf").string())); // no printer on this machine
    TMeForm& main = ws.MainWindow();
    ASSERT_TRUE(Active(&main));
    QToolButton* measure = main.Button(1);
    ASSERT_EQ(measure->text(), QStringLiteral("經絡測量"));
    ASSERT_TRUE(TabTo(measure));

    bool walked = false;
    QString pdfFolder;
    std::shared_ptr<QString> stored, pdfTold; // the questions come after the windows asking them close
    OnNextModal<TMedec>([&](TMedec* w) {
        // A failed first step closes the window, so the test ends instead of waiting on it.
        if (!Active(w)) {
            ADD_FAILURE() << "the measurement window never takes the focus";
            w->reject();
            return;
        }
        int ended = 0;
        QObject::connect(w, &TMedec::runEnded, [&ended] { ++ended; });
        if (!TabTo(w->MeasureButton)) {
            ADD_FAILURE() << "Tab never reaches the measure button";
            w->reject();
            return;
        }
        Press(Qt::Key_Space);
        ASSERT_TRUE(WaitFor([&] { return ended == 1; }, 100000));
        ASSERT_TRUE(state.current.IsComplete());

        // Save: a new subject from the save window, typed into the editor, stored on its save.
        OnNextModal<TMeSave>([&](TMeSave* s) {
            ASSERT_TRUE(Active(s));
            ASSERT_TRUE(TabTo(s->AddButton));
            OnNextModal<SubjectEditor>([&](SubjectEditor* e) {
                ASSERT_TRUE(Active(e));
                ASSERT_EQ(Focused(), e->Number);
                QTest::keyClicks(Focused(), QStringLiteral("K-7"));
                Press(Qt::Key_Tab);
                ASSERT_EQ(Focused(), e->NameBox);
                QTest::keyClicks(Focused(), QStringLiteral("Kim"));
                ASSERT_TRUE(TabTo(e->SaveButton));
                stored = EnterOnNextMessage();
                Press(Qt::Key_Space);
            });
            Press(Qt::Key_Space);
        });
        ASSERT_TRUE(TabTo(w->SaveButton));
        Press(Qt::Key_Space);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, QStringLiteral("您要將檢測資料存於這個受測者資料中嗎？"));
        EXPECT_EQ(state.subject.CustNo, "K-7");
        // The window gives the focus back to the button that opened the one that closed.
        ASSERT_TRUE(Active(w));
        EXPECT_EQ(Focused(), w->SaveButton);

        // Analyse, print the report to a PDF file named in the file dialog, leave.
        OnNextModal<TMeany>([&](TMeany* a) {
            ASSERT_TRUE(Active(a));
            // The record list and the treatment record let Tab go on to the next control.
            ASSERT_TRUE(TabTo(a->RecordList1));
            Press(Qt::Key_Tab);
            EXPECT_NE(Focused(), a->RecordList1);
            const auto pageWith = [a](QWidget* control) {
                EXPECT_TRUE(TabTo(a->PageControl1->tabBar()));
                for (int i = 0; i < a->PageControl1->count() && !control->isVisible(); ++i)
                    Press(Qt::Key_Right);
                return control->isVisible();
            };
            ASSERT_TRUE(pageWith(a->TreatmentRecord));
            ASSERT_TRUE(TabTo(a->TreatmentRecord));
            Press(Qt::Key_Tab);
            EXPECT_NE(Focused(), a->TreatmentRecord);
            EXPECT_EQ(a->TreatmentRecord->toPlainText(), QString());
            ASSERT_TRUE(pageWith(a->PrintOptions->PrintButton));
            ASSERT_TRUE(TabTo(a->PrintOptions->PrintButton));
            OnNextModal<QFileDialog>([&](QFileDialog* d) {
                ASSERT_TRUE(Active(d));
                pdfFolder = d->directory().absolutePath();
                ASSERT_EQ(Focused(), d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")));
                Press(Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(Focused(), QStringLiteral("road-report.pdf"));
                pdfTold = EnterOnNextMessage();
                Press(Qt::Key_Return);
            });
            Press(Qt::Key_Space);
            ASSERT_TRUE(Active(a));
            EXPECT_EQ(Focused(), a->PrintOptions->PrintButton);
            ASSERT_TRUE(TabTo(a->ExitButton));
            Press(Qt::Key_Space);
        });
        ASSERT_TRUE(TabTo(w->AnalysisButton));
        Press(Qt::Key_Space);
        ASSERT_TRUE(Active(w));
        EXPECT_EQ(Focused(), w->AnalysisButton);
        ASSERT_TRUE(TabTo(w->ExitButton));
        Press(Qt::Key_Space);
        walked = true;
    });
    Press(Qt::Key_Space);
    ASSERT_TRUE(walked);
    EXPECT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }));

    {
        Records records(*ws.Connections().main);
        const auto rows = records.MeasurementsOf("K-7");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(records.FindSubject("K-7")->Name, "Kim");
    }
    const QString pdf = pdfFolder + QStringLiteral("/road-report.pdf");
    EXPECT_TRUE(QFileInfo(pdf).isFile()) << pdf.toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    ASSERT_TRUE(pdfTold);
    EXPECT_EQ(*pdfTold, QStringLiteral("報表已存成 PDF 檔案：\n") + pdf);
    ASSERT_TRUE(Active(&main));
    EXPECT_EQ(Focused(), measure);
}
