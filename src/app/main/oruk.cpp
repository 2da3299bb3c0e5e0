// The workstation program: oruk [--workdir DIR] [--database URL] [--simulate[=stored]]
#include "app/gui/Milestones.h"
#include "app/gui/Workstation.h"
#include "app/gui/WorkstationApplication.h"
#include "core/WorkDir.h"
#include "db/DbSession.h"
#include "device/HidapiTransport.h"
#include "widgets/MeMsag.h"
#include "widgets/QtTranslations.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <clocale>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

int Usage(const std::string& problem) {
    std::cerr << "oruk: " << problem << "\n"
              << "usage: oruk [--workdir DIR] [--database URL] [--simulate[=stored]]\n";
    return 2;
}

// The start is done when, after the status check, the event loop first has nothing left to do.
void ReportIdleAfterStatusCheck(oruk::gui::TMeForm& form) {
    QObject::connect(&form, &oruk::gui::TMeForm::firstActivationFinished, &form, [] {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(QAbstractEventDispatcher::instance(),
                                 &QAbstractEventDispatcher::aboutToBlock, [once] {
                                     QObject::disconnect(*once);
                                     oruk::gui::Milestone("idle");
                                 });
    });
}

} // namespace

int main(int argc, char** argv) {
    oruk::gui::Milestone("main");
    // Arguments first: a mistake is reported without opening a window.
    std::optional<std::filesystem::path> workDir;
    std::optional<std::string> database;
    oruk::gui::DeviceKind device = oruk::gui::DeviceKind::Usb;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--database" || arg.rfind("--database=", 0) == 0) {
            if (arg == "--database" && i + 1 >= argc)
                return Usage("--database needs a server address postgresql://user@host[:port]/dbname");
            const std::string text = arg == "--database" ? argv[++i] : arg.substr(11);
            std::string why;
            if (!oruk::ParseServerUrl(text, &why))
                return Usage("--database: " + why);
            database = text;
        } else if (arg == "--workdir") {
            if (i + 1 >= argc || std::strlen(argv[i + 1]) == 0)
                return Usage("--workdir needs a directory");
            workDir = argv[++i];
        } else if (arg.rfind("--workdir=", 0) == 0) {
            if (arg.size() == 10)
                return Usage("--workdir needs a directory");
            workDir = arg.substr(10);
        } else if (arg == "--simulate") {
            device = oruk::gui::DeviceKind::Simulated;
        } else if (arg == "--simulate=stored") {
            device = oruk::gui::DeviceKind::SimulatedStored;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << "usage: oruk [--workdir DIR] [--database URL] [--simulate[=stored]]\n";
            return 0;
        } else if (arg.rfind("-", 0) == 0 && arg.rfind("-platform", 0) != 0 && arg.rfind("-style", 0) != 0) {
            return Usage("unknown option " + arg);
        }
    }

    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // A window's handler that fails is reported in words; it never ends the program.
    oruk::gui::GuardedApplication app(argc, argv);
    // Stored numbers always use a decimal point, whatever the desktop's locale says.
    std::setlocale(LC_NUMERIC, "C");
    oruk::gui::SetUpWorkstationApplication(app);
    // Qt's own dialogs and buttons in the workstation's language.
    oruk::gui::InstallQtTranslations(app);
    oruk::gui::Milestone("application");

    oruk::gui::WorkstationOptions options;
    options.workDir = oruk::ResolveWorkDir(workDir);
    options.device = device;
    options.database = database;
    options.usbTransport = [] { return std::make_unique<oruk::HidapiTransport>(); };
    options.askForReportHeaderOnFirstStart = true;
    if (auto error = oruk::gui::PrepareWorkDir(options.workDir)) {
        oruk::gui::ShowMsg(nullptr, oruk::gui::MsgType::InformImportant,
                           QStringLiteral("無法建立工作目錄：") +
                               QString::fromStdString(options.workDir.string()) + QStringLiteral("\n") +
                               QString::fromStdString(*error));
        return 1;
    }

    // A settings file that cannot be used (a FIFO, a directory, far too large) ends the start with
    // its reason instead of an abort; the file is left as it is.
    std::unique_ptr<oruk::gui::Workstation> workstation;
    try {
        workstation = std::make_unique<oruk::gui::Workstation>(options);
    } catch (const std::runtime_error& e) {
        oruk::gui::ShowMsg(nullptr, oruk::gui::MsgType::InformImportant,
                           QStringLiteral("程式無法啟動：") + QString::fromStdString(e.what()));
        return 1;
    }
    oruk::gui::Milestone("main-window-created");
    if (oruk::gui::MilestonesOn())
        ReportIdleAfterStatusCheck(workstation->MainWindow());
    workstation->MainWindow().showMaximized();
    return app.exec();
}
