#include "MeasurementFixture.h"
#include "RecordsGuiFixture.h"
#include "analysis/gui/ConditionPage.h"
#include "analysis/gui/Meany.h"
#include "app/gui/AnalysisWindow.h"
#include "charts/AnalysisReport.h"
#include "charts/RecordingPrintDevice.h"
#include "core/PrivacyFile.h"
#include "records/gui/MeCompare.h"
#include "records/gui/MeRead.h"
#include "records/gui/MeSave.h"
#include "widgets/MeMsag.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/PrivacySwitch.h"
#include "widgets/SubjectList.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <sstream>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Cell;
using oruk::test::ClickHeader;
using oruk::test::ClickRow;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Whether any text drawn on the recording canvas holds the given text.
bool Drawn(const RecordingCanvas& canvas, const std::string& text) {
    for (const auto& op : canvas.Ops())
        if (op.kind == RecordingCanvas::Kind::Text && op.text.find(text) != std::string::npos)
            return true;
    return false;
}

void Click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
}

SubjectInfo Wang() {
    SubjectInfo s;
    s.CustNo = "A01";
    s.Name = "王小明";
    s.Tel = "0223456789";
    s.Addr = "台北市中正區";
    s.Email = "wang@example.tw";
    return s;
}

class PrivacyListsTest : public oruk::test::RecordsGuiTest {
protected:
    void SetUp() override {
        RecordsGuiTest::SetUp();
        Add("A01", "王小明", "0223456789", "台北市中正區", "wang@example.tw");
        Add("A02", "Anna Berg", "0912345678");
        Add("B03", "林", "12");
        Add("B04", "歐陽娜娜");
        wangKey = AddMeasurement("A01", 45000);
        AddMeasurement("A02", 45010, 30);
    }
    void Add(const std::string& no, const std::string& name, const std::string& tel = {},
             const std::string& addr = {}, const std::string& email = {}) {
        Subject s;
        s.CustNo = no;
        s.Name = name;
        s.Tel = tel;
        s.Addr = addr;
        s.Email = email;
        ASSERT_EQ(records->AddSubject(s).outcome, SubjectChange::Done) << no;
    }
    static int RowOf(SubjectList& list, const QString& number) {
        for (int r = 0; r < list.Count(); ++r)
            if (Cell(list.Grid, r, 1) == number)
                return r;
        return -1;
    }
    // Name, telephone, address and e-mail as the list shows them.
    static QStringList Shown(SubjectList& list, const QString& number) {
        const int r = RowOf(list, number);
        return {Cell(list.Grid, r, 2), Cell(list.Grid, r, 7), Cell(list.Grid, r, 8), Cell(list.Grid, r, 9)};
    }
    int wangKey = 0;
    template <typename W> static void Show(W& w) {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
};

TEST_F(PrivacyListsTest, TheBrowserHidesNamesFindsThemByNameAndRevealsAClickedRow) {
    TMeread w(*db, state, nullptr);
    Show(w);
    SubjectList& list = *w.Subjects;
    EXPECT_EQ(list.Privacy->text(), "隱私模式");
    EXPECT_EQ(list.Privacy->accessibleName(), "隱私模式");
    EXPECT_FALSE(list.Privacy->isChecked());
    EXPECT_EQ(Shown(list, "A01"), (QStringList{"王小明", "0223456789", "台北市中正區", "wang@example.tw"}));

    Click(list.Privacy);
    EXPECT_TRUE(state.PrivacyMode);
    EXPECT_EQ(Slurp(dir / "MePrivacy.ini"), "1\r\n");
    const struct {
        const char* number;
        QStringList shown;
    } masked[] = {
        {"A01", {"王○○", "○○○○789", "○○○○", "○○○○"}},
        {"A02", {"A○○○○○○○○", "○○○○678", "", ""}},
        {"B03", {"林", "○○○○", "", ""}},
        {"B04", {"歐○○○", "", "", ""}},
    };
    for (const auto& m : masked) {
        EXPECT_NE(RowOf(list, m.number), -1) << m.number; // numbers stay visible
        EXPECT_EQ(Shown(list, m.number), m.shown) << m.number;
    }

    // Sorted by name, the real name is searched although the list hides it.
    ClickHeader(list.Grid, 2);
    oruk::test::TypeChinese(list.SearchBox, QStringLiteral("歐陽"));
    QTest::keyClick(list.SearchBox, Qt::Key_Return);
    EXPECT_EQ(list.SearchIconState(), 2);
    EXPECT_EQ(list.CurrentNumber(), "B04");
    EXPECT_EQ(Shown(list, "B04")[0], "歐○○○"); // finding it reveals nothing

    // A click shows that row in full, and only that row.
    ClickRow(list.Grid, RowOf(list, "A01"));
    EXPECT_EQ(list.CurrentNumber(), "A01");
    EXPECT_EQ(Shown(list, "A01"), (QStringList{"王小明", "0223456789", "台北市中正區", "wang@example.tw"}));
    EXPECT_EQ(Shown(list, "A02")[0], "A○○○○○○○○");
    // Selecting another row hides it again; a row reached by keys is not revealed.
    ASSERT_EQ(RowOf(list, "A01"), 3); // by name: Anna Berg, 林, 歐陽娜娜, 王小明
    list.Grid->setFocus();
    QTest::keyClick(list.Grid, Qt::Key_Up);
    EXPECT_EQ(list.CurrentNumber(), "B04");
    EXPECT_EQ(Shown(list, "A01")[0], "王○○");
    EXPECT_EQ(Shown(list, "B04")[0], "歐○○○");

    Click(list.Privacy);
    EXPECT_FALSE(state.PrivacyMode);
    EXPECT_EQ(Slurp(dir / "MePrivacy.ini"), "0\r\n");
    EXPECT_EQ(Shown(list, "B04")[0], "歐陽娜娜");
}

// One switch for all: flipped in the save window, the comparison window open beside it follows
// at once; panels show the same masks; the printed comparison carries the full names.
TEST_F(PrivacyListsTest, EveryOpenWindowFollowsOneSwitchAndPaperKeepsTheNames) {
    state.subject = Wang();
    state.current = records->FindMeasurement(wangKey)->ToRecord();
    TMeSave save(state, *db, nullptr);
    Show(save);
    TMeCompare compare(state, *db);
    Show(compare);
    EXPECT_EQ(save.NameValue->text(), "王小明");
    EXPECT_EQ(compare.Value[0][1]->text(), "王小明");

    Click(save.List->Privacy);
    EXPECT_TRUE(compare.Subjects->Privacy->isChecked());
    EXPECT_EQ(save.NameValue->text(), "王○○");
    EXPECT_EQ(save.NumberValue->text(), "A01");
    EXPECT_EQ(compare.Value[0][1]->text(), "王○○");
    EXPECT_EQ(compare.Value[0][0]->text(), "A01");
    EXPECT_EQ(Shown(*compare.Subjects, "A02")[0], "A○○○○○○○○");

    // The comparison record chosen in privacy mode shows masked too.
    ClickRow(compare.Subjects->Grid, RowOf(*compare.Subjects, "A02"));
    ClickRow(compare.Measurements, 0, 1, true);
    ASSERT_TRUE(WaitFor([&] { return compare.Input().comparison.has_value(); }));
    EXPECT_EQ(compare.Value[1][1]->text(), "A○○○○○○○○");
    RecordingPrintDevice paper;
    ComparisonInput in = compare.Input();
    ASSERT_TRUE(PrintComparisonReport(paper, in));
    EXPECT_TRUE(Drawn(paper.Recording(), "王小明"));
    EXPECT_TRUE(Drawn(paper.Recording(), "Anna Berg"));
    EXPECT_FALSE(Drawn(paper.Recording(), "○"));

    // A click in the save window's list reveals that subject in its panel as well.
    ClickRow(save.List->Grid, RowOf(*save.List, "A02"));
    EXPECT_EQ(save.NameValue->text(), "Anna Berg");
    save.List->Grid->setFocus();
    QTest::keyClick(save.List->Grid, Qt::Key_Down); // B03, reached by keys
    QTest::keyClick(save.List->Grid, Qt::Key_Down); // B04
    EXPECT_EQ(save.NumberValue->text(), "B04");
    EXPECT_EQ(save.NameValue->text(), "歐○○○");

    Click(compare.Subjects->Privacy);
    EXPECT_FALSE(save.List->Privacy->isChecked());
    EXPECT_EQ(save.NameValue->text(), "歐陽娜娜");
    EXPECT_EQ(compare.Value[1][1]->text(), "Anna Berg");
}

class PrivacyMeasureWindowTest : public oruk::test::MeasureWindowTest {};

// A switch file that cannot be written is told in words; the mode still holds for this run and
// what stands in the file's place is left alone.
TEST_F(PrivacyMeasureWindowTest, ThePanelHidesNameAndPhoneAndAnUnwritableFileIsTold) {
    Open([](SharedState& s) { s.subject = Wang(); });
    const auto file = dir / "MePrivacy.ini";
    std::filesystem::create_directories(file);
    EXPECT_EQ(window_->NameText->text(), "王小明");
    QString message, nameBehindIt;
    auto told = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        message = m->Memo1->toPlainText();
        nameBehindIt = window_->NameText->text(); // hidden before the message waits for the operator
        m->Button3->click();
    });
    Click(window_->Privacy);
    ASSERT_TRUE(WaitFor([&] { return *told; }));
    EXPECT_EQ(message, "隱私模式已切換，但無法寫入檔案「MePrivacy.ini」，下次啟動時不會記得這個選擇。");
    EXPECT_EQ(nameBehindIt, "王○○");
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_EQ(window_->NameText->text(), "王○○");
    EXPECT_EQ(window_->TelText->text(), "○○○○789");
    EXPECT_EQ(window_->NumberText->text(), "A01");

    std::filesystem::remove(file);
    Click(window_->Privacy);
    EXPECT_EQ(Slurp(file), "0\r\n");
    EXPECT_EQ(window_->NameText->text(), "王小明");
    EXPECT_EQ(window_->TelText->text(), "0223456789");
}

// The switch is remembered between runs, and the analysis report printed in privacy mode carries
// the subject's full data.
class PrivacyAnalysisTest : public oruk::test::WorkDirTest {};

TEST_F(PrivacyAnalysisTest, ARememberedSwitchHidesThePanelButNotTheReport) {
    InstallBase();
    for (int mkey = 1; mkey <= 17; ++mkey)
        AddMeridianRow(mkey);
    ASSERT_TRUE(WritePrivacyFile(dir / "MePrivacy.ini", true));
    auto ws = Start(DeviceKind::Simulated);
    ASSERT_TRUE(RunFirstActivation(*ws));
    EXPECT_TRUE(ws->State().PrivacyMode);
    ws->State().subject = Wang();
    for (int p = 1; p <= kPointCount; ++p)
        ws->State().current.Values[p] = 20 + p;
    ws->State().current.MeDate = 45000.5;
    std::unique_ptr<TMeany> w(static_cast<TMeany*>(MakeAnalysisWindow(*ws, &ws->MainWindow())));
    ASSERT_TRUE(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto* page = w->findChild<ConditionPage*>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->Privacy->isChecked());
    EXPECT_EQ(page->NameText->text(), "王○○");
    EXPECT_EQ(page->TelText->text(), "○○○○789");
    EXPECT_EQ(page->CustNoText->text(), "A01");

    RecordingPrintDevice paper;
    ASSERT_TRUE(PrintAnalysisReport(paper, w->CurrentReportInput()));
    EXPECT_TRUE(Drawn(paper.Recording(), "王小明"));
    EXPECT_TRUE(Drawn(paper.Recording(), "0223456789"));
    EXPECT_TRUE(Drawn(paper.Recording(), "台北市中正區"));

    const std::string settings = Slurp(dir / "MeDefTw6c.ini");
    Click(page->Privacy);
    EXPECT_FALSE(ws->State().PrivacyMode);
    EXPECT_EQ(page->NameText->text(), "王小明");
    EXPECT_EQ(Slurp(dir / "MePrivacy.ini"), "0\r\n");
    EXPECT_FALSE(settings.empty());
    EXPECT_TRUE(Slurp(dir / "MeDefTw6c.ini") == settings); // the settings file keeps its lines
}

} // namespace
