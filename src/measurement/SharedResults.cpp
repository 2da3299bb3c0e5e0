/*
 * Copies results from the device link, a measuring run and a calibration into the shared state
 * that the windows read. An offline run changes nothing. A declined run that kept its table stores
 * only its record and point counter. Every other run also takes the reference pair and three run
 * settings.
 */
#include "measurement/SharedResults.h"

namespace oruk {

void CopyLinkState(const LinkState& link, SharedState& shared) {
    shared.DeviceOnline = link.DeviceOnline;
    shared.DeviceStoresCalibration = link.DeviceStoresCalibration;
    shared.ProbeAlarmShown = link.ProbeAlarmShown;
    shared.DeviceSerialNo = link.DeviceSerialNo;
    shared.DeviceHardwareVersion = link.DeviceHardwareVersion;
    shared.DeviceUsageCount = link.DeviceUsageCount;
    shared.DeviceSdvL = link.DeviceSdvL;
    shared.DeviceSdvH = link.DeviceSdvH;
}

void ApplyRunResult(const MeasureRunResult& result, SharedState& shared) {
    if (result.Outcome == RunOutcome::Offline)
        return;
    shared.current = result.Record;
    shared.MeasuredPointCount = result.MeasuredPointCount;
    // A declined run that cleared the table falls through, so the cleared data is marked new
    // below.
    if (result.Outcome == RunOutcome::Declined && !result.TableCleared)
        return;
    shared.ActiveSdvL = result.ActiveSdvL;
    shared.ActiveSdvH = result.ActiveSdvH;
    shared.settings.ContactStartMode = result.SettingsAfter.ContactStartMode;
    shared.settings.ChannelMode = result.SettingsAfter.ChannelMode;
    shared.settings.Sensitivity = result.SettingsAfter.Sensitivity;
    if (result.TableCleared || result.PointsStored > 0) {
        shared.NewMeasurementData();
    }
}

void ApplyCalibrationResult(const CalibrationResult& result, SharedState& shared) {
    shared.ActiveSdvL = result.ActiveSdvL;
    shared.ActiveSdvH = result.ActiveSdvH;
    // The whole settings set replaces the shared one, and the tables are rebuilt, only when the
    // calibration changed it. The reference pair is taken either way.
    if (result.SettingsChanged) {
        shared.settings = result.SettingsAfter;
        shared.RebuildTables();
    }
}

} // namespace oruk
