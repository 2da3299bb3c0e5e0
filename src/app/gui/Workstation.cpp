/*
 * Builds and wires the workstation: the constructor picks a clock and a device transport, wraps
 * them in a DeviceControl, then creates the main window with hooks for settings, the status check
 * and closing, and registers a factory for each sub-window. The factories read connections_ when a
 * window is opened, so the windows that need the main database get null until StartDatabases has
 * succeeded. StartDatabases, run from the status hook, keeps the connections only on success, and
 * the disconnect hook backs up and closes them. PrepareWorkDir and LoadWorkstationSettings are
 * free helpers for the first start.
 */
#include "app/gui/Workstation.h"

#include "app/gui/AnalysisWindow.h"
#include "app/gui/BackupWindow.h"
#include "app/gui/MeStatu.h"
#include "core/Branding.h"
#include "core/FileOps.h"
#include "core/Launcher.h"
#include "core/SettingsFile.h"
#include "core/WorkDir.h"
#include "db/Backups.h"
#include "db/Provisioning.h"
#include "db/Schema.h"
#include "db/ServerDatabase.h"
#include "measurement/gui/MeDgcF.h"
#include "measurement/gui/Medec.h"
#include "measurement/gui/Memnu.h"
#include "programs/gui/MeProf.h"
#include "records/ReferenceTexts.h"
#include "records/gui/MeCompare.h"
#include "records/gui/MeFile.h"
#include "records/gui/MeRead.h"
#include "records/gui/MeSave.h"
#include "reference/gui/Meadv.h"
#include "widgets/MeMsag.h"

#include <QApplication>
#include <system_error>

namespace oruk::gui {

namespace fs = std::filesystem;

// Any std::exception from provisioning becomes its what() text; nullopt means the directory is
// ready.
std::optional<std::string> PrepareWorkDir(const fs::path& workDir) {
    try {
        ProvisionWorkDir(workDir, InstalledDataDir());
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

Settings LoadWorkstationSettings(const fs::path& workDir) {
    std::error_code ec;
    // Existence is tested before the load; when the test fails with an error, existed is false and
    // the run is treated as a first start.
    const bool existed = fs::exists(workDir / kSettingsFileName, ec);
    Settings s = LoadOrCreateSettings(workDir);
    if (existed)
        return s;
    // The Windows defaults name programs a Linux desktop does not have; keep their roles.
    bool changed = false;
    // Replaces entry k only when it still holds the Windows default exactly, so a user's own
    // choice is kept; the file is rewritten only if some entry changed.
    auto replace = [&](int k, const char* windowsName, const std::string& desktop) {
        if (s.UserFuncProgram[k] == windowsName) {
            s.UserFuncProgram[k] = desktop;
            changed = true;
        }
    };
    replace(2, "wmplayer.exe", DesktopMediaPlayer());
    replace(3, "winword.exe", DesktopWordProcessor());
    if (changed)
        WriteSettingsFile(workDir / kSettingsFileName, s);
    return s;
}

Workstation::Workstation(WorkstationOptions options) : options_(std::move(options)) {
    state_.WorkDir = options_.workDir;

    TrayTexts texts;
    texts.MakerLatinName = Branding::MakerLatin().toStdString();
    texts.Acronym = Branding::Acronym().toStdString();
    texts.Title = Branding::ProductTitle().toStdString();
    std::unique_ptr<Clock> clock;
    // A simulated clock is never given to the USB kind, even when that kind ends on the simulated
    // fallback below.
    if (options_.simulatedClock && options_.device != DeviceKind::Usb)
        clock = std::make_unique<SimClock>();
    else
        clock = std::make_unique<SteadyClock>();
    std::unique_ptr<DeviceTransport> transport;
    switch (options_.device) {
    case DeviceKind::Usb:
        if (options_.usbTransport)
            transport = options_.usbTransport();
        // A missing factory or a null transport falls through to the simulated cases.
        if (transport)
            break;
        [[fallthrough]]; // no USB access at all: the program meets a device that is not there
    case DeviceKind::Simulated:
    case DeviceKind::SimulatedStored:
    case DeviceKind::None: {
        SimulatedDeviceConfig config = options_.simulation;
        if (options_.device == DeviceKind::SimulatedStored)
            config.StoresCalibration = true;
        auto sim = std::make_unique<SimulatedDevice>(*clock, config);
        // The USB fallback gets an unplugged simulation too, so the program sees no device instead
        // of having no transport.
        if (options_.device == DeviceKind::None || options_.device == DeviceKind::Usb)
            sim->Unplug(); // a device that is not there, for tests of the missing-device path
        // simulation_ stays null for the USB kind, its fallback included, so the calibration and
        // measurement windows get no simulation; only the simulated kinds get a subject with
        // balanced currents.
        if (options_.device != DeviceKind::Usb) {
            simulation_ = sim.get();
            VirtualSubject subject;
            subject.Currents = BalancedSubjectCurrents();
            sim->SetSubject(subject);
        }
        transport = std::move(sim);
        break;
    }
    }
    // The simulation was built on *clock; moving the unique_ptr into DeviceControl keeps that
    // clock alive at the same address.
    device_ = std::make_unique<DeviceControl>(std::move(transport), std::move(clock), texts);

    MainWindowHooks hooks;
    std::error_code ec;
    // Computed now, before loadSettings has run: only a missing settings file, with no error from
    // the test, asks for the report header.
    hooks.askForReportHeader = options_.askForReportHeaderOnFirstStart &&
                               !fs::exists(options_.workDir / kSettingsFileName, ec) && !ec;
    hooks.loadSettings = &LoadWorkstationSettings;
    hooks.saveSettings = [](const fs::path& dir, const Settings& s) {
        WriteSettingsFile(dir / kSettingsFileName, s);
    };
    if (options_.runStatusWindow) {
        // The modal status window runs the device check and then, through the callback,
        // StartDatabases on the GUI thread.
        hooks.runStatusWindow = [this](QWidget* parent) {
            TMeStatu status(
                device_.get(), [this](StartupObserver& o) { return StartDatabases(o); }, parent);
            status.exec();
        };
    } else {
        // The start-up without the status check's 1.5 s: the device search, then the databases.
        hooks.runStatusWindow = [this](QWidget*) {
            // Waits for the device search so Info() reflects it; the databases start only when the
            // device is online, and a failure of either leaves the device marked offline.
            device_->WaitIdle();
            StartupObserver quiet;
            if (!device_->Info().online || !StartDatabases(quiet))
                device_->SetOffline();
        };
    }
    // The backup runs first, while the main connection is still open; each connection present is
    // then closed, a missing one skipped.
    hooks.disconnectDatabases = [this] {
        BackUpOnClosing();
        for (auto* db : {connections_.main.get(), connections_.texts.get(), connections_.programs.get()})
            if (db)
                db->Close();
    };
    form_ = std::make_unique<TMeForm>(state_, device_.get(), std::move(hooks));
    form_->SetWindowFactory(SubWindow::Explanation, [this](QWidget* parent) -> QDialog* {
        // The texts pointer is taken when the window is created; each lookup returns nullopt when
        // that database is closed or the read throws DbError, instead of letting the error out.
        DbSession* texts = connections_.texts.get();
        return new TMeadv(
            [texts](int mkey) -> std::optional<ReferenceTopic> {
                if (!texts || !texts->IsOpen())
                    return std::nullopt;
                try {
                    return ReadReferenceTopic(*texts, mkey);
                } catch (const DbError&) {
                    return std::nullopt;
                }
            },
            QString::fromStdString((options_.workDir / "Data" / "MeLegend.png").string()), parent);
    });
    form_->SetWindowFactory(SubWindow::Programs, [this](QWidget* parent) -> QDialog* {
        // Returns null when the main database is not open, as the Records, Files and measurement
        // child factories do.
        DbSession* db = connections_.main.get();
        if (!db || !db->IsOpen())
            return nullptr;
        return new TMeProf(*db, device_.get(), parent);
    });
    form_->SetWindowFactory(SubWindow::Records, [this](QWidget* parent) -> QDialog* {
        DbSession* db = connections_.main.get();
        if (!db || !db->IsOpen())
            return nullptr;
        return OpenRecordBrowser(*db, parent);
    });
    form_->SetWindowFactory(SubWindow::Calibration, [this](QWidget* parent) -> QDialog* {
        // simulation_ is null here for the USB device.
        return new TMeDgcF(state_, *device_, simulation_, parent);
    });
    form_->SetWindowFactory(SubWindow::Files, [this](QWidget* parent) -> QDialog* {
        DbSession* db = connections_.main.get();
        if (!db || !db->IsOpen())
            return nullptr;
        return new TMeFile(*db, options_.workDir, device_.get(), parent);
    });
    form_->SetWindowFactory(SubWindow::Backups, [this](QWidget* parent) -> QDialog* {
        // Works without an open database: the file comes from MainDatabaseFile, and a server
        // connection is passed on as onServer.
        const bool onServer = connections_.main && connections_.main->IsServer();
        return new TMeBackup(MainDatabaseFile(), ReadBackupSettings(options_.workDir), onServer, parent);
    });
    // Filled before the measurement factory, which copies every child factory into each new
    // measurement window.
    ProvideMeasureChildren();
    form_->SetWindowFactory(SubWindow::Measurement, [this](QWidget* parent) -> QDialog* {
        auto* w = new TMedec(state_, *device_, simulation_, parent);
        for (const auto& [which, factory] : measureChildren_)
            w->SetChildFactory(which, factory);
        return w;
    });
}

// The Read child opens the same record browser as the Records window.
void Workstation::ProvideMeasureChildren() {
    measureChildren_[MeasureChild::Analysis] = [this](QWidget* parent) {
        return MakeAnalysisWindow(*this, parent);
    };
    measureChildren_[MeasureChild::Read] = [this](QWidget* parent) -> QDialog* {
        DbSession* db = connections_.main.get();
        if (!db || !db->IsOpen())
            return nullptr;
        return OpenRecordBrowser(*db, parent);
    };
    measureChildren_[MeasureChild::Save] = [this](QWidget* parent) -> QDialog* {
        DbSession* db = connections_.main.get();
        if (!db || !db->IsOpen())
            return nullptr;
        return new TMeSave(state_, *db, device_.get(), parent);
    };
    measureChildren_[MeasureChild::Compare] = [this](QWidget* parent) -> QDialog* {
        DbSession* db = connections_.main.get();
        if (!db || !db->IsOpen())
            return nullptr;
        return new TMeCompare(state_, *db, parent);
    };
}

QDialog* Workstation::OpenRecordBrowser(DbSession& db, QWidget* parent) {
    auto* browser = new TMeread(db, state_, device_.get(), parent);
    browser->SetManualEntry(
        [this, &db](QWidget* owner, ManualEntryMode mode, const std::string& custNo, int mkey) {
            Records records(db);
            state_.ManualEntryMode = mode;
            TMemnu entry(state_, &records, ManualEntrySource{mkey, custNo}, owner);
            entry.exec();
        });
    return browser;
}

Workstation::~Workstation() {
    // The main window, whose sub-windows hold the raw device pointer, goes before the device.
    form_.reset();
    device_.reset();
}

// The address comes from --database if given, so the stored setting is not read then; no address
// at all means the local database files.
bool Workstation::StartDatabases(StartupObserver& observer) {
    // The main database: --database, else the setting beside the settings file, else the file.
    const std::optional<std::string> text =
        options_.database ? options_.database : ReadMainDatabaseSetting(options_.workDir);
    std::optional<ServerAddress> server;
    if (text) {
        std::string why;
        server = ParseServerUrl(*text, &why);
        // An unparsable address stops the start-up with message type 6, showing the address with
        // its password masked and the parser's reason.
        if (!server) {
            observer.Message(6, std::string(kMsgServerUnreachable) + MaskServerPassword(*text) + "\n" + why);
            return false;
        }
    }
    StartupResult result = server ? RunDatabaseStartup(options_.workDir, observer, *server)
                                  : RunDatabaseStartup(options_.workDir, observer);
    // A restore is offered only for a local database the start-up reported damaged; after a
    // successful restore the start-up runs once more, and its result is final.
    if (!result.ok && !server && !result.damagedMain.empty() && OfferRestore(result.damagedMain))
        result = RunDatabaseStartup(options_.workDir, observer);
    // Connections are stored only on success; a failed start leaves connections_ as it was.
    if (result.ok)
        connections_ = std::move(result.connections);
    return result.ok;
}

std::filesystem::path Workstation::MainDatabaseFile() const {
    // An open local database names its own file; otherwise the file is searched for
    // case-insensitively in the working directory, defaulting to the standard name there.
    if (connections_.main && !connections_.main->IsServer())
        return connections_.main->File();
    return FindFileNoCase(options_.workDir, dbfiles::Main).value_or(options_.workDir / dbfiles::Main);
}

bool Workstation::OfferRestore(const fs::path& damaged) {
    // The active window may be null when nothing of the program has focus.
    QWidget* parent = QApplication::activeWindow();
    if (!ShowMsg(parent, MsgType::Ask,
                 QStringLiteral("要開啟「資料庫備份與還原」視窗，用備份還原資料庫嗎？")))
        return false;
    // onServer is false: this path runs only for a local database.
    TMeBackup restore(damaged, ReadBackupSettings(options_.workDir), false, parent);
    restore.exec();
    // True only when a backup was restored; closing the window without restoring returns false and
    // the start-up stays failed.
    return restore.Restored();
}

void Workstation::BackUpOnClosing() {
    DbSession* main = connections_.main.get();
    // No backup for a missing, closed or server database.
    if (!main || !main->IsOpen() || main->IsServer())
        return;
    const BackupSettings settings = ReadBackupSettings(options_.workDir);
    const QDateTime now = QDateTime::currentDateTime();
    // ClosingBackupDue decides from the settings and the current time; the same now goes on to
    // MakeBackup.
    if (!ClosingBackupDue(settings, now))
        return;
    const BackupOutcome made = MakeBackup(main->File(), settings, BackupReason::Closing, now);
    // A failed backup is reported as a caution and does not stop the closing.
    if (!made.ok)
        ShowMsg(form_.get(), MsgType::InformCaution,
                QStringLiteral("關閉系統時的自動備份沒有完成：") + QString::fromStdString(made.message));
}

} // namespace oruk::gui
