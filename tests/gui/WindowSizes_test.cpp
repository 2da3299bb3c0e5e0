// Every window fits a 1366 x 768 laptop and a 1920 x 1080 screen at 150 % scaling with its buttons
// and status line on screen, and the analysis window keeps its width whatever page it shows.
//
// Work areas: 1366 x 728 and 1920 x 1035 device pixels (the screen less a task bar), which at 150 %
// is 1280 x 690 logical pixels; a window's title bar takes 30 more. Windows size some parts by the
// screen they open on, so each area is checked in a child run of this program whose offscreen
// screen is that area, at QT_SCALE_FACTOR 1 and 1.5.
#include "GuiFixture.h"
#include "analysis/gui/Meany.h"
#include "app/gui/AboutBox.h"
#include "app/gui/AnalysisWindow.h"
#include "app/gui/MeCust.h"
#include "measurement/gui/MeDgcF.h"
#include "measurement/gui/Medec.h"
#include "measurement/gui/Memnu.h"
#include "programs/ProgramLibrary.h"
#include "programs/gui/MeProGrp.h"
#include "programs/gui/MeProItem.h"
#include "programs/gui/MeProf.h"
#include "records/Records.h"
#include "records/gui/MeCompare.h"
#include "records/gui/MeFile.h"
#include "records/gui/MeRead.h"
#include "records/gui/MeSave.h"
#include "records/gui/SubjectEditor.h"
#include "reference/gui/Meadv.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <iostream>

using namespace oruk;
using namespace oruk::gui;

namespace {

constexpr int kTitleBar = 30;

// The screen of a child run: name, work area in device pixels, scale, work area in logical pixels.
struct Area {
    const char* name;
    QSize device;
    const char* scale;
    QSize logical;
};
const Area kAreas[] = {{"1366x768", {1366, 728}, "1", {1366, 728}},
                       {"1920x1080 at 150%", {1920, 1035}, "1.5", {1280, 690}}};
constexpr char kChildMark[] = "ORUK_WINDOW_SIZE_CHILD";

// How much of a widget its window shows: its rect cut by every parent on the way up.
bool FullyShown(const QWidget* w) {
    QRect r = w->rect();
    for (const QWidget* p = w; !p->isWindow(); p = p->parentWidget()) {
        r.translate(p->pos());
        if (!p->parentWidget()->rect().contains(r))
            return false;
    }
    return true;
}

// What is not on screen at the window's present size: buttons, the status line, a tool bar that
// had to fold its buttons into an overflow menu. Each tab page is looked at in turn.
QStringList Hidden(QWidget* window, const std::vector<QWidget*>& status) {
    QStringList problems;
    auto check = [&](const QString& where) {
        QApplication::processEvents();
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (!b->isVisible())
                continue;
            if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
                problems << where + QStringLiteral(": tool bar overflows");
            else if (!qobject_cast<QTabBar*>(b->parentWidget()) && !FullyShown(b))
                problems << where + QStringLiteral(": button '%1' cut off").arg(b->text());
        }
        for (QWidget* s : status)
            if (!s->isVisible() || !FullyShown(s) || s->height() < s->fontMetrics().height())
                problems << where + QStringLiteral(": status line cut off");
    };
    const QList<QTabWidget*> tabs = window->findChildren<QTabWidget*>();
    check(QStringLiteral("first page"));
    for (QTabWidget* t : tabs) {
        const int was = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            t->setCurrentIndex(i);
            check(t->tabText(i));
        }
        t->setCurrentIndex(was);
    }
    return problems;
}

QSize MinimumOf(QWidget* w) {
    if (QLayout* l = w->layout())
        l->activate();
    return w->minimumSize().expandedTo(w->minimumSizeHint());
}

MeasurementRecord Sample(double date) {
    MeasurementRecord r;
    for (int p = 1; p <= kPointCount; ++p) {
        r.Values[p] = 20 + (p * 7) % 40;
        r.Std[p] = 80;
    }
    r.MeDate = date;
    return r;
}

class WindowSizesTest : public oruk::test::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        InstallBase();
        for (int mkey = 1; mkey <= 17; ++mkey)
            AddMeridianRow(mkey);
        ws_ = Start(DeviceKind::Simulated);
        ASSERT_TRUE(RunFirstActivation(*ws_));
        records_ = std::make_unique<Records>(*ws_->Connections().main);
        Subject s;
        s.CustNo = "A-1";
        s.Name = "王小明";
        s.Birth = 25000;
        ASSERT_EQ(records_->AddSubject(s).outcome, SubjectChange::Done);
        records_->SaveMeasurement("A-1", Sample(45000.25));
        const int key = *records_->SaveMeasurement("A-1", Sample(45002.75));
        LoadIntoSharedState(ws_->State(), *records_->LoadMeasurement(key));
        library_ = std::make_unique<ProgramLibrary>(*ws_->Connections().main);
    }
    void TearDown() override {
        library_.reset();
        records_.reset();
        ws_.reset();
        WorkDirTest::TearDown();
    }

    struct Window {
        QString name;
        std::function<QWidget*()> open; // owned by the test unless it is the main window
        std::function<std::vector<QWidget*>(QWidget*)> status;
    };

    template <typename T> static std::function<std::vector<QWidget*>(QWidget*)> StatusLabel() {
        return [](QWidget* w) { return std::vector<QWidget*>{static_cast<T*>(w)->StatusBar1}; };
    }
    static std::vector<QWidget*> NoStatus(QWidget*) { return {}; }

    std::vector<Window> Windows() {
        Workstation* ws = ws_.get();
        SharedState* state = &ws->State();
        DbSession* db = ws->Connections().main.get();
        QWidget* main = &ws->MainWindow();
        Records* records = records_.get();
        ProgramLibrary* library = library_.get();
        const std::filesystem::path work = dir;
        return {
            {"main", [main] { return main; },
             [](QWidget* w) { return std::vector<QWidget*>{static_cast<TMeForm*>(w)->statusBar()}; }},
            {"measurement", [=] { return new TMedec(*state, ws->Device(), ws->Simulation(), main); },
             StatusLabel<TMedec>()},
            {"analysis", [=] { return MakeAnalysisWindow(*ws, main); },
             [](QWidget* w) {
                 auto* a = static_cast<TMeany*>(w);
                 return std::vector<QWidget*>{a->StatusPanel1, a->StatusPanel2};
             }},
            {"record browser", [=] { return new TMeread(*db, *state, &ws->Device(), main); }, NoStatus},
            {"comparison", [=] { return new TMeCompare(*state, *db, main); }, StatusLabel<TMeCompare>()},
            {"save", [=] { return new TMeSave(*state, *db, &ws->Device(), main); }, StatusLabel<TMeSave>()},
            {"subject editor",
             [=] {
                 return new SubjectEditor(*records, *state, SubjectEditorMode::AddFromBrowser, std::nullopt,
                                          &ws->Device(), main);
             },
             StatusLabel<SubjectEditor>()},
            {"file transfer", [=] { return new TMeFile(*db, work, &ws->Device(), main); },
             StatusLabel<TMeFile>()},
            {"programs", [=] { return new TMeProf(*db, &ws->Device(), main); }, StatusLabel<TMeProf>()},
            {"program groups", [=] { return new TMeProGrp(*db, std::nullopt, main); }, NoStatus},
            {"program item",
             [=] {
                 return new TMeProItem(
                     *library, std::nullopt,
                     [](const std::string&, const std::string&) { return LaunchOutcome{}; }, [](int) {},
                     main);
             },
             NoStatus},
            {"calibration", [=] { return new TMeDgcF(*state, ws->Device(), ws->Simulation(), main); },
             StatusLabel<TMeDgcF>()},
            {"user settings", [=] { return new TMeCust(*state, main); }, NoStatus},
            {"manual entry",
             [=] {
                 state->ManualEntryMode = ManualEntryMode::Current;
                 return new TMemnu(*state, records, {}, main);
             },
             StatusLabel<TMemnu>()},
            {"explanations", [main] { return new TMeadv({}, QString(), main); }, StatusLabel<TMeadv>()},
            {"about", [main] { return new TAboutBox(main); }, NoStatus},
        };
    }

    // Every window against both areas: its minimum size fits, and at that size nothing is cut off.
    QStringList Misfits() {
        const QSize client = QGuiApplication::primaryScreen()->availableSize() - QSize(0, kTitleBar);
        QStringList misfits;
        for (const Window& entry : Windows()) {
            QWidget* w = entry.open();
            std::unique_ptr<QWidget> owned(w == &ws_->MainWindow() ? nullptr : w);
            w->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << entry.name.toStdString();
            const QSize least = MinimumOf(w);
            if (least.width() > client.width() || least.height() > client.height())
                misfits << QStringLiteral("%1: needs %2x%3, the screen gives %4x%5")
                               .arg(entry.name)
                               .arg(least.width())
                               .arg(least.height())
                               .arg(client.width())
                               .arg(client.height());
            const QSize before = w->size();
            w->resize(least);
            for (const QString& p : Hidden(w, entry.status(w)))
                misfits << entry.name + QStringLiteral(" at its least size, ") + p;
            if (!owned) {
                w->resize(before);
            } else {
                w->hide();
                QApplication::processEvents();
            }
        }
        return misfits;
    }

    std::unique_ptr<Workstation> ws_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<ProgramLibrary> library_;
};

// Run as a child of the test below, on the screen it sets up.
TEST_F(WindowSizesTest, EveryWindowFitsItsScreenWithItsButtonsAndStatusLineOnScreen) {
    if (!qEnvironmentVariableIsSet(kChildMark))
        GTEST_SKIP() << "runs on the screens of EveryWindowFitsALaptopAndAScreenAt150Percent";
    const QSize screen = QGuiApplication::primaryScreen()->availableSize();
    std::cout << "screen " << screen.width() << "x" << screen.height() << " scale "
              << qApp->devicePixelRatio() << "\n";
    EXPECT_EQ(Misfits().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(WindowSizesTest, EveryWindowFitsALaptopAndAScreenAt150Percent) {
    QTemporaryDir screens;
    for (const Area& area : kAreas) {
        const QString config = screens.filePath(QStringLiteral("%1.json").arg(area.device.width()));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("{\"screens\":[{\"name\":\"work\",\"x\":0,\"y\":0,\"width\":%1,"
                                  "\"height\":%2,\"logicalDpi\":96}]}")
                       .arg(area.device.width())
                       .arg(area.device.height())
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(area.scale));
        env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WindowSizesTest.EveryWindowFitsItsScreen*")});
        ASSERT_TRUE(child.waitForFinished(100000)) << area.name;
        const QString out = QString::fromUtf8(child.readAll());
        const QString screen = QStringLiteral("screen %1x%2 scale %3")
                                   .arg(area.logical.width())
                                   .arg(area.logical.height())
                                   .arg(QString::fromLatin1(area.scale));
        EXPECT_TRUE(out.contains(screen)) << area.name << ":\n" << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << area.name << ":\n"
                                                                         << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << area.name;
    }
}

// Pages 3 to 5 show the reference-program list beside the page: the window makes room for it from
// the start, so no page widens the window, at its least width or at its opening size.
TEST_F(WindowSizesTest, AnalysisPagesDoNotChangeTheWindowsWidth) {
    std::unique_ptr<TMeany> w(static_cast<TMeany*>(MakeAnalysisWindow(*ws_, &ws_->MainWindow())));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    for (const QSize start : {MinimumOf(w.get()), w->size()}) {
        w->resize(start);
        QApplication::processEvents();
        const int width = w->width();
        for (int page = 0; page < w->PageControl1->count(); ++page) {
            QTest::mouseClick(w->PageControl1->tabBar(), Qt::LeftButton, {},
                              w->PageControl1->tabBar()->tabRect(page).center());
            QApplication::processEvents();
            ASSERT_EQ(w->PageControl1->currentIndex(), page);
            EXPECT_EQ(w->width(), width) << "page " << page + 1 << " from width " << start.width();
            EXPECT_LE(MinimumOf(w.get()).width(), width) << "page " << page + 1;
        }
    }
}

} // namespace
