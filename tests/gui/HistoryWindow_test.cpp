/*
 * Tests the visit history window from its two entry points: the subject browser and the analysis
 * window. Each test registers an OnNextModal handler before clicking the button, because the click
 * blocks inside the modal loop. All checks on the history window run inside that handler. The
 * handler closes the window with its leave button, which lets the click return so the test can
 * check shared state afterwards.
 */
#include "GuiFixture.h"
#include "RecordsGuiFixture.h"
#include "analysis/gui/Meany.h"
#include "app/gui/AnalysisWindow.h"
#include "app/gui/Workstation.h"
#include "records/gui/HistoryWindow.h"
#include "records/gui/MeRead.h"
#include "widgets/PrivacySwitch.h"
#include "widgets/SubjectList.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Cell;
using oruk::test::ClickRow;
using oruk::test::OnNextModal;

namespace {

// Every point gets the same value and every deviation is 80. The date's fraction is the time of
// day, so .25 shows as 06:00 and .5 as 12:00 in the table.
MeasurementRecord Uniform(double date, double value) {
    MeasurementRecord r;
    r.MeDate = date;
    r.Values.fill(value);
    r.Std.fill(80);
    return r;
}

class HistoryFromBrowserTest : public oruk::test::RecordsGuiTest {
protected:
    void SetUp() override {
        RecordsGuiTest::SetUp();
        AddSubject("H1", "王小明");
        AddSubject("H2", "李大同");
        // The visits are saved out of date order (latest first), so the window's oldest-first
        // ordering is really exercised.
        lateKey = *records->SaveMeasurement("H2", Uniform(46030.5, 72));
        earlyKey = *records->SaveMeasurement("H2", Uniform(46000.25, 25));
        MeasurementRecord partial = Uniform(46010.75, 40);
        // One zeroed point makes this visit incomplete; the table reports it as 23 of 24 points.
        partial.Values[12] = 0;
        gapKey = *records->SaveMeasurement("H2", partial);
    }
    int earlyKey = 0, gapKey = 0, lateKey = 0;
};

TEST_F(HistoryFromBrowserTest, ButtonOpensTheSubjectsVisitsAndAClickLoadsOne) {
    // Set before the browser is built so that it opens on H2.
    state.subject.CustNo = "H2";
    TMeread browser(*db, state, nullptr);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    ASSERT_EQ(browser.Subjects->CurrentNumber(), "H2");
    EXPECT_EQ(browser.HistoryButton->accessibleName(), "客戶歷程");

    bool checked = false;
    // Registered before the click, because the click does not return until the modal window
    // closes.
    auto seen = OnNextModal<THistoryWindow>([&](THistoryWindow* w) {
        EXPECT_EQ(w->windowTitle(), "客戶歷程");
        QTableView* t = w->VisitTable;
        ASSERT_EQ(t->model()->rowCount(), 3);
        // Oldest first; the low energy of the first visit and its later rise away past normal.
        EXPECT_EQ(Cell(t, 0, 0), "2025-12-09 06:00");
        EXPECT_EQ(Cell(t, 0, 1), "25.0 偏低-2");
        EXPECT_EQ(Cell(t, 1, 1), "未完成（23/24 點），不列入圖表");
        EXPECT_EQ(Cell(t, 2, 1), "72.0 偏高+2");
        // +47.0 is 72 − 25: the change is taken from the previous complete visit, skipping the
        // incomplete one at 40.
        EXPECT_EQ(Cell(t, 2, 2), "+47.0 持平");
        // The incomplete row's message spans every column except the date.
        EXPECT_EQ(t->columnSpan(1, 1), t->model()->columnCount() - 1);
        EXPECT_EQ(w->StatusText->text(), "有 1 次檢測未完成（不足 24 點），列於表中但不列入圖表。");
        EXPECT_EQ(t->model()->headerData(1, Qt::Horizontal).toString(), "身體能量");

        // A click on the third row loads that visit into the shared state; any value is 72 because
        // Uniform fills them all.
        ClickRow(t, 2, 1);
        EXPECT_EQ(state.current.MKey, lateKey);
        EXPECT_EQ(state.subject.CustNo, "H2");
        EXPECT_DOUBLE_EQ(state.current.Values[1], 72);
        EXPECT_EQ(w->StatusText->text(), "已載入 2026-01-08 12:00 的檢測為目前的檢測資料。");

        // The privacy mode hides the name here as in the lists.
        EXPECT_TRUE(w->SubjectText->text().contains("李大同"));
        // The switch writes state.PrivacyMode, and the second click brings the full name back.
        QTest::mouseClick(w->Privacy, Qt::LeftButton);
        EXPECT_TRUE(state.PrivacyMode);
        EXPECT_TRUE(w->SubjectText->text().contains("姓名: 李○○"));
        EXPECT_FALSE(w->SubjectText->text().contains("李大同"));
        QTest::mouseClick(w->Privacy, Qt::LeftButton);
        EXPECT_TRUE(w->SubjectText->text().contains("李大同"));

        // Following one meridian redraws the chart without touching the table.
        w->FollowChoice->setCurrentIndex(9);
        EXPECT_EQ(w->FollowedMeridian(), 9);
        checked = true;
        // Closing the window here is what lets the click below return.
        QTest::mouseClick(w->LeaveButton, Qt::LeftButton);
    });
    QTest::mouseClick(browser.HistoryButton, Qt::LeftButton);
    EXPECT_TRUE(*seen);
    EXPECT_TRUE(checked);
    // The loaded visit stays current after the window has closed.
    EXPECT_EQ(state.current.MKey, lateKey);
}

// Runs a full Workstation with a simulated device and two visits for one subject. The newest visit
// is loaded into the shared state, so the analysis window opens on it.
class HistoryFromAnalysisTest : public oruk::test::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        InstallBase();
        ws_ = Start(DeviceKind::Simulated);
        ASSERT_TRUE(RunFirstActivation(*ws_));
        Records records(*ws_->Connections().main);
        Subject s;
        s.CustNo = "A-1";
        s.Name = "王小明";
        ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
        olderKey_ = *records.SaveMeasurement("A-1", Uniform(45000.25, 30));
        newestKey_ = *records.SaveMeasurement("A-1", Uniform(45002.75, 50));
        LoadIntoSharedState(ws_->State(), *records.LoadMeasurement(newestKey_));
    }
    void TearDown() override {
        // The analysis window is deleted first. It is a child of the main window, and deleting it
        // detaches it, so the Workstation's teardown cannot delete it a second time through the
        // parent.
        window_.reset();
        ws_.reset();
        WorkDirTest::TearDown();
    }
    std::unique_ptr<Workstation> ws_;
    std::unique_ptr<TMeany> window_;
    int olderKey_ = 0, newestKey_ = 0;
};

TEST_F(HistoryFromAnalysisTest, ChoosingAVisitThereSwitchesTheAnalysis) {
    window_.reset(static_cast<TMeany*>(MakeAnalysisWindow(*ws_, &ws_->MainWindow())));
    ASSERT_TRUE(window_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(window_->HistoryButton);
    EXPECT_EQ(window_->Analysed().MKey, newestKey_);

    auto seen = OnNextModal<THistoryWindow>([&](THistoryWindow* w) {
        QTableView* t = w->VisitTable;
        EXPECT_EQ(t->model()->rowCount(), 2);
        // The analysed visit starts selected, without loading anything.
        EXPECT_EQ(t->currentIndex().row(), 1);
        // +20.0 is 50 − 30.
        EXPECT_EQ(Cell(t, 1, 2), "+20.0 持平");
        ClickRow(t, 0, 1);
        EXPECT_EQ(ws_->State().current.MKey, olderKey_);
        QTest::mouseClick(w->LeaveButton, Qt::LeftButton);
    });
    QTest::mouseClick(window_->HistoryButton, Qt::LeftButton);
    EXPECT_TRUE(*seen);
    EXPECT_EQ(window_->Analysed().MKey, olderKey_);
    // The analysis now shows the older visit, whose uniform value of 30 becomes its body energy.
    EXPECT_DOUBLE_EQ(window_->Result().BodyEnergy, 30);
}

} // namespace
