#pragma once

#include "app/gui/MeForm.h"
#include "core/SharedState.h"
#include "db/DatabaseStartup.h"
#include "device/DeviceControl.h"
#include "device/SimulatedDevice.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace oruk::gui {

enum class MeasureChild; // measurement/gui/Medec.h

enum class DeviceKind { Usb, Simulated, SimulatedStored, None };

struct WorkstationOptions {
    std::filesystem::path workDir;
    DeviceKind device = DeviceKind::Usb;
    SimulatedDeviceConfig simulation; // for the simulated kinds
    bool runStatusWindow = true;      // false: the benchmark measures the rest of the start-up
    // --database: the main database on a server for this run, over the user's setting.
    std::optional<std::string> database;
    // The simulated device on a simulated clock: time jumps, so a measuring run takes milliseconds
    // (tests, benchmarks and screenshots).
    bool simulatedClock = false;
    // The real device's transport (the program passes the USB one; tests never need it).
    std::function<std::unique_ptr<DeviceTransport>()> usbTransport;
    // A working directory without a settings file opens the user settings once, after the status
    // check, on the report header's page (the program asks for it; tests only when they test it).
    bool askForReportHeaderOnFirstStart = false;
};

// The whole program in one object: shared state, device on its thread, databases, main window.
// Construction runs the main window's creation; showing it runs the first activation.
class Workstation {
public:
    explicit Workstation(WorkstationOptions options);
    ~Workstation();

    TMeForm& MainWindow() { return *form_; }
    DeviceControl& Device() { return *device_; }
    SimulatedDevice* Simulation() { return simulation_; } // null for the USB device
    SharedState& State() { return state_; }
    DatabaseConnections& Connections() { return connections_; }

    // The database start-up as the status window runs it.
    bool StartDatabases(StartupObserver& observer);

private:
    // The windows the measurement window opens, each from the subsystem that builds it.
    void ProvideMeasureChildren();
    // The record browser, with manual entry for its measurements.
    QDialog* OpenRecordBrowser(DbSession& db, QWidget* parent);
    // The main database file, whether open or refused at start.
    std::filesystem::path MainDatabaseFile() const;
    // A damaged main database: asks whether to open the restore window; true when a backup was
    // restored there.
    bool OfferRestore(const std::filesystem::path& damaged);
    // The day's backup when the workstation closes (a local main database only).
    void BackUpOnClosing();

    WorkstationOptions options_;
    SharedState state_;
    std::unique_ptr<DeviceControl> device_;
    SimulatedDevice* simulation_ = nullptr;
    DatabaseConnections connections_;
    std::unique_ptr<TMeForm> form_;
    std::map<MeasureChild, WindowFactory> measureChildren_;
};

// First start: provision the working directory from the installed data. Returns an error text
// when that fails (nothing to show then but the text).
std::optional<std::string> PrepareWorkDir(const std::filesystem::path& workDir);

// The settings of a working directory; a first start gets the desktop's own media player and
// word processor for the user functions that name the Windows programs.
Settings LoadWorkstationSettings(const std::filesystem::path& workDir);

} // namespace oruk::gui
