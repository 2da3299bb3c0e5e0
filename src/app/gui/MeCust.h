#pragma once

#include "core/Launcher.h"
#include "core/SharedState.h"

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace oruk::gui {

// The user settings dialog: titles for screen and reports, and the six user functions.
class TMeCust : public QDialog {
    Q_OBJECT
public:
    TMeCust(SharedState& state, QWidget* parent = nullptr);

    using Launcher = std::function<LaunchOutcome(const std::string& program, const std::string& params)>;
    void SetLauncher(Launcher launch) { launch_ = std::move(launch); }
    // Writes the settings file; throws when it cannot. By default the working directory's file.
    using SettingsWriter = std::function<void(const Settings&)>;
    void SetSettingsWriter(SettingsWriter write) { write_ = std::move(write); }
    // Opens on the titles' page with a line saying why, the report header's first line in focus.
    void ShowReportHeaderReason(const QString& reason);

    // The browse dialogs' settings (so they can be checked without opening them).
    static QString ProgramFilter();
    static QString ParameterFilter();

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Edit[23] = {};          // Edit[1] .. Edit[22]
    QCheckBox* CheckBox[7] = {};       // CheckBox[1] .. CheckBox[6]
    QToolButton* SpeedButton[19] = {}; // SpeedButton[1] .. SpeedButton[18]
    // Where the main database lives: empty for the working directory's file, else a server address.
    QLineEdit* DatabaseEdit = nullptr;
    // Where backups go: empty for the working directory's "backup" folder.
    QLineEdit* BackupFolderEdit = nullptr;
    QLabel* ReasonLabel = nullptr; // hidden unless the dialog opened by itself
    QToolButton* SaveButton = nullptr;
    QToolButton* LeaveButton = nullptr;

public slots:
    void Save();
    void TestRow(int k);
    void BrowseProgram(int k);
    void BrowseParameter(int k);

signals:
    void saved(); // the settings were written and are now those in force

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Fill();
    Settings SettingsFromEdits() const;
    // Writes the main database setting when the operator changed it; false (and told) on failure.
    bool SaveDatabaseSetting(std::optional<std::string>& previous, bool& changed);
    bool SaveBackupFolderSetting(std::string& previous, bool& changed);
    SharedState& state_;
    Launcher launch_;
    SettingsWriter write_;
};

} // namespace oruk::gui
