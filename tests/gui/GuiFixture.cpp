/*
 * Sets up the shared test environment for the GUI tests. App() builds one QApplication on first
 * use. WaitFor() polls a condition while pumping events. WorkDirTest gives each test a fresh
 * temporary directory, fills it with the template, text and program databases, and adds enciphered
 * meridian rows. It then starts a Workstation over that directory and drives the first activation
 * of its main window.
 */
#include "GuiFixture.h"

#include "widgets/Look.h"

#include <clocale>

namespace oruk::test {

// argc and argv are static because QApplication needs them to stay valid for its whole life; the
// application itself is never deleted, so it lasts for the entire test run.
QApplication& App() {
    static int argc = 1;
    static char arg0[] = "gui_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        // Runs after the QApplication is built, so the numeric locale ends up as "C" whatever the
        // application set from the environment.
        std::setlocale(LC_NUMERIC, "C");
        gui::ApplyWorkstationLook(*a);
        return a;
    }();
    return *app;
}

bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before any event is processed, so a condition that already holds
    // returns true at once. The timeout is checked only after a failed test.
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void WorkDirTest::SetUp() {
    App();
    std::random_device rd;
    // Two random draws in the name keep concurrent runs from sharing a directory.
    dir = std::filesystem::temp_directory_path() /
          ("oruk-gui-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
}

void WorkDirTest::TearDown() {
    std::error_code ec;
    // The error_code overload makes a failed removal silent instead of throwing out of TearDown.
    std::filesystem::remove_all(dir, ec);
}

void WorkDirTest::InstallBase() {
    CreateTemplateFile(dir / dbfiles::Template);
    {
        DbSession t(dir / dbfiles::Texts, DbMode::Create);
        CreateTextTables(t);
    }
    DbSession p(dir / dbfiles::Programs, DbMode::Create);
    CreateReferenceProgramTables(p);
}

void WorkDirTest::AddMeridianRow(int mkey, const std::string& emptyColumn) {
    DbSession t(dir / dbfiles::Texts, DbMode::ReadWrite);
    QString cols = QStringLiteral("MKEY");
    QString marks = QStringLiteral("?");
    QVariantList values{mkey};
    for (const char* c :
         {"DtEA1", "DtEA2", "DtEA3", "DtEA4", "DtEA5", "DtPot1", "DtPot2", "DtPot3", "DtMA1", "DtMA3",
          "DtMH1", "DtMH2", "DtMH3", "DtMH4", "DtMH5", "DtML1",  "DtML2",  "DtML3",  "DtML4", "DtML5"}) {
        cols += QStringLiteral(", ") + QLatin1String(c);
        marks += QStringLiteral(", ?");
        // Example: mkey 3 puts "DtEA1 of 3" in DtEA1, while the column named by emptyColumn gets
        // an enciphered empty text. The default empty name matches no column.
        const std::string text =
            c == emptyColumn ? std::string() : std::string(c) + " of " + std::to_string(mkey);
        values << QString::fromStdString(EncipherText(text, CipherKey::Texts));
    }
    t.Exec(QStringLiteral("INSERT INTO MEMTDB (%1) VALUES (%2)").arg(cols, marks), values);
}

std::unique_ptr<gui::Workstation> WorkDirTest::Start(gui::DeviceKind kind, long long usageCount) {
    gui::WorkstationOptions o;
    o.workDir = dir;
    o.device = kind;
    o.simulation.UsageCount = usageCount;
    o.simulation.LatencyMs = 1;
    return std::make_unique<gui::Workstation>(o);
}

bool WorkDirTest::RunFirstActivation(gui::Workstation& ws, int timeoutMs) {
    bool finished = false;
    // Connected before show(), so a signal raised while the window appears is still caught.
    QObject::connect(&ws.MainWindow(), &gui::TMeForm::firstActivationFinished, &ws.MainWindow(),
                     [&finished](bool) { finished = true; });
    ws.MainWindow().show();
    return WaitFor([&] { return finished; }, timeoutMs);
}

} // namespace oruk::test
