/*
 * Builds the analysis window for the workstation's current measurement from its shared state,
 * databases and settings file. It shows a notice and returns null when the measurement is not
 * complete.
 */
#include "app/gui/AnalysisWindow.h"

#include "analysis/gui/Meany.h"
#include "app/gui/Workstation.h"
#include "core/SettingsFile.h"
#include "records/gui/HistoryWindow.h"
#include "widgets/MeMsag.h"

namespace oruk::gui {

QDialog* MakeAnalysisWindow(Workstation& ws, QWidget* parent) {
    SharedState& state = ws.State();
    if (!state.current.IsComplete()) {
        ShowMsg(parent, MsgType::InformImportant,
                QStringLiteral("24 個測定點尚未全部量測，無法進行能量分析。"));
        return nullptr;
    }
    DatabaseConnections& db = ws.Connections();
    AnalysisWindowContext context{state, db.main.get(), db.texts.get(), db.programs.get(), {}, {}, {}};
    // The working directory is copied into the callback, which writes the settings file there and
    // turns any thrown std::exception into false.
    context.saveSettings = [dir = state.WorkDir](const Settings& settings) {
        try {
            WriteSettingsFile(dir / kSettingsFileName, settings);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    // The history callback is set only when the main session exists and is open. It keeps the raw
    // session pointer and a reference to the shared state.
    if (DbSession* main = db.main.get(); main && main->IsOpen())
        context.openHistory = [main, &state](QWidget* owner) {
            ShowHistoryOfCurrentSubject(*main, state, owner);
        };
    return new TMeany(std::move(context), parent);
}

} // namespace oruk::gui
