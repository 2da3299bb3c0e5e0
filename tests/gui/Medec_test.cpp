/*
 * Drives the measurement window on the simulated device through whole runs and through idle
 * states. Runs are checked mid-way through EveryDeviceStep, which holds the device while the
 * window is inspected, and afterwards through the grid, the buttons and the shared state. Child
 * windows such as analysis and save are replaced by recording factories, so a click only counts an
 * opening. Dialogs are answered ahead of the click with Answers, whose returned list collects the
 * questions in order.
 */
#include "MeasurementFixture.h"
#include "charts/RecordingCanvas.h"
#include "core/SettingsFile.h"
#include "widgets/Lamp.h"
#include "widgets/SegmentDisplay.h"

#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Answers;
using oruk::test::CellsByPosition;
using oruk::test::Click;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

// A child window that only records that it was opened.
WindowFactory Recording(int& opened) {
    // The counter is captured by reference and must outlive the window holding this factory; the
    // dialog accepts itself on the first event-loop turn, so a modal exec on it returns at once.
    return [&opened](QWidget* parent) -> QDialog* {
        ++opened;
        auto* d = new QDialog(parent);
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    };
}

// During a run every button but Stop must be disabled; a failing button is named by its accessible
// name.
void ExpectOnlyStop(const TMedec& w) {
    EXPECT_TRUE(w.StopButton->isEnabled());
    for (QToolButton* b : {w.MeasureButton, w.AnalysisButton, w.SaveButton, w.ReadButton, w.ClearButton,
                           w.ManualButton, w.CompareButton, w.ExitButton, w.VoltageButton, w.ToggleButton})
        EXPECT_FALSE(b->isEnabled()) << b->accessibleName().toStdString();
}

} // namespace

class MedecTest : public oruk::test::MeasureWindowTest {};

TEST_F(MedecTest, ARunFillsTheGridWhileOnlyStopWorksAndDrawsItsTrace) {
    // The long pause per point gives the device-time checks many chances to catch the window at
    // position 9 with 20 or more trace entries.
    Open(
        [](SharedState& s) {
            s.subject.CustNo = "C-9";
            s.subject.Name = "陳";
            // Birth is 40 × 365 days before 46000.5; the age expected after the run is 40.0.
            s.subject.Birth = 46000.5 - 365 * 40;
        },
        4000);
    int analysis = 0, save = 0;
    window_->SetChildFactory(MeasureChild::Analysis, Recording(analysis));
    window_->SetChildFactory(MeasureChild::Save, Recording(save));
    EXPECT_FALSE(window_->AnalysisButton->isEnabled());
    EXPECT_FALSE(window_->SaveButton->isEnabled());
    EXPECT_FALSE(window_->Grid->isEnabled());
    EXPECT_EQ(window_->Display[0]->text(), QStringLiteral("off"));

    // Mid-run, at the ninth point: buttons, point texts, the trace on the chart.
    bool seenMidRun = false;
    // Checked every 50 ms of device time up to 200 s; returning true stops further checks.
    EveryDeviceStep(50, 200000, [&] {
        if (window_->CurrentPosition() != 9 || window_->Trace().size() < 20)
            return false;
        seenMidRun = true;
        ExpectOnlyStop(*window_);
        EXPECT_TRUE(window_->Grid->isEnabled());
        EXPECT_EQ(window_->PositionText->text(), QStringLiteral("右  手"));
        EXPECT_EQ(window_->MeridianText->text(), QStringLiteral("手少陰 心經"));
        EXPECT_EQ(window_->PictureSource->text(), QStringLiteral("神門 HT7"));
        // Position 9 is expected in grid cell {3, 2}, so the current cell follows the point being
        // measured.
        EXPECT_EQ(window_->Grid->CurrentCell(), (GridCell{3, 2}));
        // The chart is drawn onto a recording canvas so its drawing operations can be searched
        // instead of pixels: a dotted trace line of width 2 and the time-axis label 2.0.
        RecordingCanvas c(500, 315);
        window_->DrawLiveChart(c);
        const bool traced = std::any_of(c.Ops().begin(), c.Ops().end(), [](const auto& op) {
            return op.kind == RecordingCanvas::Kind::Line &&
                   op.pen == Pen{TracePenColour, 2, PenStyle::Dotted};
        });
        EXPECT_TRUE(traced);
        EXPECT_NE(
            std::find_if(c.Ops().begin(), c.Ops().end(), [](const auto& op) { return op.text == "2.0"; }),
            c.Ops().end()); // the running time axis
        return true;
    });
    ASSERT_TRUE(Measure());
    EXPECT_TRUE(seenMidRun);

    const auto cells = CellsByPosition(*window_->Grid);
    for (int pos = 1; pos <= kPointCount; ++pos) {
        // Values are stored by point index while the grid shows them by display position, so each
        // position is mapped through PointIndexByPos before comparing.
        const int point = state_.tables.PointIndexByPos[pos];
        EXPECT_GT(state_.current.Values[point], 0);
        // The probe references set in Open make each value come out within 1.0 of
        // BalancedSubjectCurrents.
        EXPECT_NEAR(state_.current.Values[point], BalancedSubjectCurrents()[point], 1.0) << pos;
        char expected[16];
        // Values mode shows whole numbers in a field of three, e.g. 42.4 becomes " 42", compared
        // here trimmed.
        std::snprintf(expected, sizeof expected, "%3.0f", state_.current.Values[point]);
        EXPECT_EQ(cells[pos], QString::fromLatin1(expected).trimmed()) << pos;
    }
    EXPECT_TRUE(window_->AnalysisButton->isEnabled());
    EXPECT_TRUE(window_->SaveButton->isEnabled());
    EXPECT_TRUE(window_->ClearButton->isEnabled());
    EXPECT_FALSE(window_->StopButton->isEnabled());
    EXPECT_FALSE(window_->ReadButton->isEnabled()); // no record browser given
    EXPECT_FALSE(window_->Grid->isEnabled());
    EXPECT_EQ(window_->Display[0]->text(), QStringLiteral("off"));
    EXPECT_FALSE(window_->DateText->text().isEmpty());
    EXPECT_EQ(window_->MeasuringAgeText->text(), QStringLiteral("40.0"));
    EXPECT_EQ(state_.MeasuredPointCount, 24);
    EXPECT_FALSE(window_->AverageText->text().isEmpty());

    // The analysis counts a full measurement once on the device.
    Click(window_->AnalysisButton);
    EXPECT_EQ(analysis, 1);
    EXPECT_EQ(state_.MeasuredPointCount, 0);
}

TEST_F(MedecTest, StopDuringARunKeepsThePointsStored) {
    Open();
    int save = 0;
    window_->SetChildFactory(MeasureChild::Save, Recording(save));
    EveryDeviceStep(50, 200000, [&] {
        if (window_->CurrentPosition() < 4)
            return false;
        // Stop is pressed from inside the device step once position 4 is reached, so the first
        // three points are stored and the run ends before its 24th, as the checks below expect.
        Click(window_->StopButton);
        return true;
    });
    ASSERT_TRUE(Measure());
    int stored = 0;
    for (double v : state_.current.Values)
        stored += v > 0;
    EXPECT_GE(stored, 3);
    EXPECT_LT(stored, 24);
    EXPECT_TRUE(window_->HasData());
    EXPECT_TRUE(window_->SaveButton->isEnabled());
    // Analysis needs all 24 values, so a stopped run leaves it disabled while Save and Measure
    // work.
    EXPECT_FALSE(window_->AnalysisButton->isEnabled());
    EXPECT_TRUE(window_->MeasureButton->isEnabled());
    // Stopping ends with X0000 as the last command sent to the device.
    EXPECT_EQ(sim_->Commands().back(), "X0000");
}

TEST_F(MedecTest, QuestionsAtTheStartOfARun) {
    // High potential declined: no run, every control as before.
    Open([](SharedState& s) {
        // With data in the table and high potential set, a run asks two questions in turn.
        s.current.HighVoltage = true;
        s.current.Values.fill(30);
        s.current.Std.fill(90);
        s.current.MKey = 5;
    });
    // Both answered no: MKey stays 5, so the table is not cleared, and no run starts, so no I0000
    // command follows the click.
    auto asked = Answers({false, false});
    const int before = sim_->Commands().size();
    Click(window_->MeasureButton);
    ASSERT_TRUE(WaitFor([&] { return !window_->Running(); }));
    ASSERT_EQ(asked->size(), 2);
    EXPECT_EQ((*asked)[0], QStringLiteral("您要先清除表格中的資料再開始檢測嗎？"));
    EXPECT_EQ((*asked)[1], QStringLiteral("現在系統使用的是【高電位測量】\n請再一次確認!"));
    EXPECT_TRUE(window_->MeasureButton->isEnabled());
    EXPECT_TRUE(window_->ToggleButton->isEnabled());
    EXPECT_TRUE(window_->VoltageButton->isEnabled());
    EXPECT_EQ(state_.current.MKey, 5);
    const auto commands = sim_->Commands();
    EXPECT_EQ(std::count(commands.begin() + before, commands.end(), "I0000"), 0);

    // Off line: the message and nothing else.
    state_.DeviceOnline = false;
    // The device is put off line and left to settle before the click, so the run sees it off line
    // from the start.
    device_->SetOffline();
    device_->WaitIdle();
    auto offline = Answers({true});
    Click(window_->MeasureButton);
    ASSERT_TRUE(WaitFor([&] { return !window_->Running() && !offline->isEmpty(); }));
    EXPECT_EQ(offline->value(0), QStringLiteral("O.R.U.K.已經離線！請重新連接裝置"));
    // The values from before are untouched.
    EXPECT_DOUBLE_EQ(state_.current.Values[1], 30);
}

TEST_F(MedecTest, GridModesAndQualityColours) {
    Open([](SharedState& s) {
        s.current.Values.fill(50);
        // Position 4 gets value 0, so the measurement is incomplete; scores 59.9, 60, 79.9, 80 and
        // 0 go to positions 1 to 5 to test the colour bounds.
        s.current.Values[s.tables.PointIndexByPos[4]] = 0;
        const double scores[] = {59.9, 60, 79.9, 80, 0};
        for (int i = 0; i < 5; ++i)
            s.current.Std[s.tables.PointIndexByPos[i + 1]] = scores[i];
        s.current.MeDate = 46000.25;
    });
    int analysis = 0, compare = 0, save = 0;
    window_->SetChildFactory(MeasureChild::Analysis, Recording(analysis));
    window_->SetChildFactory(MeasureChild::Compare, Recording(compare));
    window_->SetChildFactory(MeasureChild::Save, Recording(save));
    // One value 0: saved and cleared, but not analysed or compared.
    EXPECT_FALSE(window_->AnalysisButton->isEnabled());
    EXPECT_FALSE(window_->CompareButton->isEnabled());
    EXPECT_TRUE(window_->SaveButton->isEnabled());
    EXPECT_TRUE(window_->ClearButton->isEnabled());
    EXPECT_EQ(window_->TitleText->text(), QStringLiteral("經絡能量測定值"));
    // Values show in a field of three, so 50 becomes " 50", and a zero value shows empty.
    EXPECT_EQ(window_->Grid->CellText(CellOfPosition(1)), QStringLiteral(" 50"));
    EXPECT_EQ(window_->Grid->CellText(CellOfPosition(4)), QString());

    Click(window_->ToggleButton);
    EXPECT_EQ(window_->Mode(), GridMode::Quality);
    EXPECT_EQ(window_->TitleText->text(), QStringLiteral("測量檢定值"));
    EXPECT_EQ(window_->TitleEnglish->text(), QStringLiteral("Data Quality Score"));
    // Scores below 60 are red, 60 to 79.9 olive; position 4 stays empty because its value is 0,
    // despite its score of 80.
    const struct {
        int position;
        QString text;
        QColor colour;
    } cells[] = {
        {1, QStringLiteral("59.9"), QColor(200, 0, 0)},   {2, QStringLiteral("60.0"), QColor(107, 107, 0)},
        {3, QStringLiteral("79.9"), QColor(107, 107, 0)}, {4, QString(), QColor(0, 0, 0)},
        {5, QStringLiteral("0.0"), QColor(200, 0, 0)},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(window_->Grid->CellText(CellOfPosition(c.position)), c.text) << c.position;
        // Empty cells have no colour to check.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(window_->Grid->CellColour(CellOfPosition(c.position)), c.colour) << c.position;
        }
    }
    Click(window_->ToggleButton);
    // Back in values mode the quality colours are gone.
    EXPECT_EQ(window_->Grid->CellColour(CellOfPosition(1)), QColor(0, 0, 0));

    // Saving opens in values mode.
    Click(window_->ToggleButton);
    // Save is clicked in quality mode; afterwards the window is back in values mode.
    Click(window_->SaveButton);
    EXPECT_EQ(save, 1);
    EXPECT_EQ(window_->Mode(), GridMode::Values);
}

TEST_F(MedecTest, ClearAsksAndEmptiesTheWindowNotTheSettings) {
    Open([](SharedState& s) {
        s.current.Values.fill(50);
        s.current.MKey = 12;
        s.current.MeDate = 46000.25;
        s.current.Memo = {"note"};
        s.subject.CustNo = "Z1";
        s.subject.Name = "張";
        s.subject.Male = false;
        s.subject.Birth = 30000;
    });
    EXPECT_EQ(window_->NumberText->text(), QStringLiteral("Z1"));
    EXPECT_EQ(window_->SexButton->text(), QStringLiteral("女  性"));
    // Declined: the question is asked, but the measurement with MKey 12 stays.
    auto no = Answers({false});
    Click(window_->ClearButton);
    EXPECT_EQ(no->value(0), QStringLiteral("確定要清除視窗中的經絡能量數據嗎?\n "
                                           "(本功能只會清除視窗表格中的資料，不會影響已經儲存的病歷資料)"));
    EXPECT_EQ(state_.current.MKey, 12);

    Answers({true});
    Click(window_->ClearButton);
    // Accepted: measurement and subject go back to defaults, a male subject with no number, and
    // the window's fields empty.
    EXPECT_EQ(state_.current.MKey, 0);
    EXPECT_TRUE(state_.current.Memo.empty());
    EXPECT_DOUBLE_EQ(state_.current.Values[7], 0);
    EXPECT_EQ(state_.subject.CustNo, "");
    EXPECT_TRUE(state_.subject.Male);
    EXPECT_EQ(window_->NumberText->text(), QString());
    EXPECT_EQ(window_->BirthText->text(), QString());
    EXPECT_EQ(window_->SexButton->text(), QStringLiteral("男  性"));
    EXPECT_EQ(window_->DateText->text(), QString());
    EXPECT_EQ(window_->Grid->CellText(CellOfPosition(1)), QString());
    // With nothing left to clear, Clear is disabled.
    EXPECT_FALSE(window_->ClearButton->isEnabled());
}

TEST_F(MedecTest, SensitivityMenusAndCloseWriteTheSettings) {
    Open();
    // Track and spin box follow each other; the display shows the value divided by ten, 1 as 0.1
    // and 50 as 5.0.
    window_->SensitivityTrack->setValue(1);
    EXPECT_EQ(window_->SensitivityUpDown->value(), 1);
    EXPECT_EQ(window_->SensitivityDisplay->text(), QStringLiteral("0.1"));
    window_->SensitivityUpDown->setValue(50);
    EXPECT_EQ(window_->SensitivityTrack->value(), 50);
    EXPECT_EQ(window_->SensitivityDisplay->text(), QStringLiteral("5.0"));
    // One step down from 50 gives 49, stored as sensitivity 4.9.
    QTest::keyClick(window_->SensitivityUpDown, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(state_.settings.Sensitivity, 4.9);

    // Picture item index 2 is written as picture style 3, sound item 0 as sound mode 0.
    window_->PictureItem[2]->trigger();
    window_->SoundItem[0]->trigger();
    window_->VoltageItem[1]->trigger();
    EXPECT_EQ(window_->VoltageButton->text(), QStringLiteral("高電位"));
    EXPECT_TRUE(state_.current.HighVoltage);
    window_->SexItem[1]->trigger();
    EXPECT_FALSE(state_.subject.Male);
    EXPECT_EQ(window_->SexButton->text(), QStringLiteral("女  性"));
    // Idle: only the setting changes, no picture is shown.
    EXPECT_FALSE(window_->Picture->isVisible());

    // Exit hides the window and writes the settings file in the work directory, read back here.
    Click(window_->ExitButton);
    EXPECT_FALSE(window_->isVisible());
    const Settings file = ReadSettingsFile(dir / kSettingsFileName).value();
    EXPECT_DOUBLE_EQ(file.Sensitivity, 4.9);
    EXPECT_EQ(file.PointPictureStyle, 3);
    EXPECT_EQ(file.MeasureSoundMode, 0);
}

TEST_F(MedecTest, AClickOnACellWhileWaitingMeasuresThatPositionNext) {
    Open();
    bool clicked = false;
    EveryDeviceStep(50, 200000, [&] {
        // The click comes while position 3 waits for contact.
        if (window_->CurrentPosition() != 3 || window_->Displays().Status != kStatusWaitContact)
            return false;
        // The click lands on the centre of position 10's cell in the grid's viewport.
        QTest::mouseClick(window_->Grid->viewport(), Qt::LeftButton, {},
                          window_->Grid->CellCentre(CellOfPosition(10)));
        clicked = true;
        return true;
    });
    ASSERT_TRUE(Measure());
    ASSERT_TRUE(clicked);
    // Positions 3..9 were skipped.
    for (int pos = 3; pos <= 9; ++pos)
        EXPECT_DOUBLE_EQ(state_.current.Values[state_.tables.PointIndexByPos[pos]], 0) << pos;
    // The run continues from position 10 to the end.
    for (int pos = 10; pos <= 24; ++pos)
        EXPECT_GT(state_.current.Values[state_.tables.PointIndexByPos[pos]], 0) << pos;
}
