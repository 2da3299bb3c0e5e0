#pragma once

#include "core/MeasurementRecord.h"
#include "core/MeridianModel.h"
#include "core/PrivacyFile.h"
#include "core/Settings.h"
#include "core/SortColumn.h"
#include "core/WindowModes.h"

#include <filesystem>
#include <string>

namespace oruk {

// The current subject, as the subject fields of MECUST.
struct SubjectInfo {
    std::string CustNo, Name, Addr, Tel, Tel2, Tel3, Email;
    bool Male = true; // CurSex
    double Birth = 0; // CurBirth, days; 0 = none
};

// Where the analysis window keeps its chart choices in SharedState::AnalysisChartFlags: the chosen
// chart family at kChartFamilyFlag, the chart chosen within family f (1..6) at ChartChoiceFlag(f).
inline constexpr int kChartFamilyFlag = 1;
constexpr int ChartChoiceFlag(int family) {
    return family + 1;
}

// The values every window reads and writes: settings, current subject and measurement,
// device link values and the analysis window's remembered choices.
struct SharedState {
    std::filesystem::path WorkDir;
    bool FirstActivation = true;
    bool DeviceOnline = false;

    Settings settings;
    DisplayTables tables = DefaultDisplayTables();

    // Device link values. The pending reply (ReplyText, ReplyReady) and the device handle stay
    // inside the device transport, which is the only code that touches them.
    bool ProbeAlarmShown = false;
    bool DeviceStoresCalibration = false;
    std::string DeviceSerialNo;
    std::string DeviceHardwareVersion;
    long long DeviceUsageCount = 0;
    int ActiveSdvL = 0, ActiveSdvH = 0, DeviceSdvL = 0, DeviceSdvH = 0;
    int MeasuredPointCount = 0;

    SubjectInfo subject;       // CurCustNo, CurName, CurSex, CurBirth ...
    MeasurementRecord current; // CurMeDate, CurHighVoltage, CurValues, CurStd, CurMemo, CurMKey

    bool BrowseFromMain = false;
    int SortColumn = 1; // signed: read and built with SortedGridColumn, SortsAscending, SortColumnOf
    OneBased<int, 7> AnalysisChartFlags{{{1, 1, 1, 1, 1, 1, 1}}}; // see kChartFamilyFlag
    int AnalysisLastPage = 0;
    // The types are named in full: the members take their names.
    oruk::ManualEntryMode ManualEntryMode = oruk::ManualEntryMode::None;
    oruk::SubjectEditorMode SubjectEditorMode = oruk::SubjectEditorMode::None;
    bool SubjectEditorSaved = false; // its last add was stored
    // Names, phones, addresses and e-mail hidden on screen (never on paper); every window that
    // shows subjects follows it. Remembered in PrivacyFilePath(), read when the main window starts.
    bool PrivacyMode = false;

    // Settings were read or written: rebuild the derived tables.
    void RebuildTables() { tables = settings.Tables(); }

    // The settings file of WorkDir; each rebuilds the derived tables afterwards.
    std::filesystem::path SettingsFilePath() const { return WorkDir / kSettingsFileName; }
    void ReadSettings();         // a missing file reads as all fallbacks
    void WriteSettings();        // throws std::runtime_error when the file cannot be written
    void LoadOrCreateSettings(); // the program's start: read, or write the defaults when missing
    std::filesystem::path PrivacyFilePath() const { return WorkDir / kPrivacyFileName; }

    // New measurement data (a stored point, a manual entry, a loaded record) reset the analysis
    // window's remembered page and chart choices.
    void NewMeasurementData();
    // No current subject or measurement: new (empty) measurement data.
    void ClearCurrentRecord();
};

} // namespace oruk
