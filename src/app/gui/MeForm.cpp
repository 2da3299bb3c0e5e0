/*
 * Builds the main window and keeps it locked until the device check has passed. The constructor
 * fills the tool bar, menu bar, branding panel, status bar and tray icon. It also wires the
 * device's signals into the shared state and into the tray and balloon notices. Tool bar actions
 * are kept in buttons_ by their number, and most menu items fire the same actions. Every opening,
 * whether of a window, the settings, About or a user function, goes through WithOfflineGuard, and
 * sub-windows come only from factories given to SetWindowFactory. After the first show,
 * FirstActivation runs the status window hook and then either unlocks the controls or closes the
 * window.
 */
#include "app/gui/MeForm.h"

#include "app/gui/AboutBox.h"
#include "app/gui/MeCust.h"
#include "core/Branding.h"
#include "core/PrivacyFile.h"
#include "measurement/SharedResults.h"
#include "widgets/LaunchReport.h"
#include "widgets/FocusReturn.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"
#include "widgets/ToolBarBuilder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

// number names the button as ToolButton<number> and is its key in buttons_; 0 marks a separator,
// with the texts left null.
struct ButtonSpec {
    int number;
    const char* caption;
    const char* hint;
    const char* icon;
};

// Left to right; 0 = separator.
const ButtonSpec kButtons[] = {
    {1, "經絡測量", "經絡能量測量", "measure"},
    {4, "經絡解說", "各經絡相關資料圖例解說", "explain"},
    {5, "專家療程", "自訂專家療程系統", "programs"},
    {7, "數位校準", "儀器自動數位校準系統", "calibrate"},
    {0, nullptr, nullptr, nullptr},
    {3, "資料處理", "讀取或修改資料", "records"},
    {8, "檔案處理", "資料匯入及匯出", "files"},
    {0, nullptr, nullptr, nullptr},
    {11, "功能1", "", "userfunc"},
    {12, "功能 2", "", "userfunc"},
    {13, "功能 3", "", "userfunc"},
    {0, nullptr, nullptr, nullptr},
    {14, "功能 4", "", "userfunc"},
    {15, "功能 5", "", "userfunc"},
    {16, "功能 6", "", "userfunc"},
    {0, nullptr, nullptr, nullptr},
    {9, "離開系統", "退出O.R.U.K.系統執行", "exit"},
};

// Must list exactly the nonzero numbers of kButtons, since EnableToolbar dereferences buttons_[n]
// for each of them.
const int kActionButtons[] = {1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16};

// Only the six window buttons map to a SubWindow. Exit (9) and the user functions (11 to 16) get
// nullopt, which BuildToolbar uses to choose another handler and EnableToolbar treats as always
// provided.
std::optional<SubWindow> WindowOfButton(int number) {
    switch (number) {
    case 1:
        return SubWindow::Measurement;
    case 4:
        return SubWindow::Explanation;
    case 5:
        return SubWindow::Programs;
    case 7:
        return SubWindow::Calibration;
    case 3:
        return SubWindow::Records;
    case 8:
        return SubWindow::Files;
    default:
        return std::nullopt;
    }
}

} // namespace

// The build steps run before the state is touched: EnableToolbar needs buttons_ from BuildToolbar,
// SetMenusVisible needs menuItems_ from BuildMenu, and the SystemTitle lookup needs BuildCentre's
// status label.
TMeForm::TMeForm(SharedState& state, DeviceControl* device, MainWindowHooks hooks, QWidget* parent)
    : QMainWindow(parent), state_(state), device_(device), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("MeForm"));
    // With a default launcher in place, later calls to hooks_.launch need no null check.
    if (!hooks_.launch)
        hooks_.launch = [](const std::string& p, const std::string& a) { return LaunchProgram(p, a); };

    // 1. Caption and texts from the branding.
    setWindowTitle(Branding::WindowCaption());
    setWindowIcon(WorkstationIcon(QStringLiteral("app")));
    BuildToolbar();
    BuildMenu();
    BuildCentre();

    // Starts with the off-line icon; ShowTrayNotice switches it once the device reports in.
    tray_ = new QSystemTrayIcon(this);
    tray_->setObjectName(QStringLiteral("RzTrayIcon1"));
    tray_->setIcon(WorkstationIcon(QStringLiteral("tray-offline")));
    tray_->setToolTip(Branding::MakerLatin());
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();

    // 2., 5., 6. State and the closed tool bar until the status check has run.
    state_.ProbeAlarmShown = false;
    // FirstActivation = true makes showEvent schedule FirstActivation; until then the tool bar
    // stays disabled and the main menus stay hidden.
    state_.DeviceOnline = false;
    state_.FirstActivation = true;
    state_.SortColumn = 1;
    state_.NewMeasurementData();
    state_.current.MKey = 0;
    state_.current.HighVoltage = false;
    EnableToolbar(false);
    SetMenusVisible(false);

    // 7. The device: follow its state, show its notices, search once.
    if (device_) {
        // The link state copied here is what keeps state_.DeviceOnline in step with the device
        // after start-up.
        connect(device_, &DeviceControl::infoChanged, this,
                [this](const DeviceInfo& info) { CopyLinkState(info.link, state_); });
        connect(device_, &DeviceControl::trayChanged, this, &TMeForm::ShowTrayNotice);
        connect(device_, &DeviceControl::balloon, this, &TMeForm::ShowBalloon);
        connect(device_, &DeviceControl::hideBalloon, this, &TMeForm::HideBalloon);
        // The device is told the first activation is in progress before the search starts;
        // FirstActivation clears the flag again.
        device_->SetFirstActivation(true);
        device_->Search();
    }

    // 9., 10., 11. Settings, status bar, an empty current record.
    if (hooks_.loadSettings)
        state_.settings = hooks_.loadSettings(state_.WorkDir);
    // Without a loadSettings hook the settings keep their current values, but the tables are
    // rebuilt from them either way.
    state_.RebuildTables();
    state_.PrivacyMode = ReadPrivacyFile(state_.PrivacyFilePath());
    statusBar()
        ->findChild<QLabel*>(QStringLiteral("SystemTitle"))
        ->setText(QString::fromStdString(state_.settings.SystemTitle));
    state_.ClearCurrentRecord();
    // Runs after the settings are loaded, so the user-function buttons follow UserFuncVisible and
    // UserFuncHint.
    ApplyUserFunctions();
}

TMeForm::~TMeForm() = default;

// Each button's action goes into buttons_, and its handler depends on the number: a window button
// opens its window, 9 closes, and the rest run a user function.
void TMeForm::BuildToolbar() {
    auto* bar = new QToolBar(QStringLiteral("ToolBar1"), this);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBarBuilder toolbar(bar, Qt::ToolButtonTextUnderIcon, 40);
    addToolBar(Qt::TopToolBarArea, bar);

    for (const auto& b : kButtons) {
        if (b.number == 0) {
            toolbar.AddSeparator();
            continue;
        }
        const int number = b.number;
        QToolButton* button =
            toolbar.Add({QString::fromLatin1(b.icon), QString::fromUtf8(b.caption), QString::fromUtf8(b.hint),
                         QStringLiteral("ToolButton%1").arg(number)});
        button->setFocusPolicy(Qt::TabFocus);
        QAction* a = button->defaultAction();
        a->setObjectName(QStringLiteral("ToolButton%1Action").arg(number));
        buttons_[number] = a;
        if (auto which = WindowOfButton(number)) {
            const SubWindow w = *which;
            connect(a, &QAction::triggered, this, [this, w] { OpenSubWindow(w); });
        } else if (number == 9) {
            connect(a, &QAction::triggered, this, [this] {
                // The tool bar is disabled before close(); if the operator then declines,
                // closeEvent turns it back on.
                EnableToolbar(false);
                close();
            });
        } else {
            // User function k is button 10 + k; for example, button 13 runs RunUserFunction(3).
            connect(a, &QAction::triggered, this, [this, number] { RunUserFunction(number - 10); });
        }
    }
    // Keys for the daily actions, shown in the hints.
    const std::pair<int, QKeySequence> keys[] = {
        {1, QKeySequence(Qt::Key_F2)}, {4, QKeySequence(Qt::Key_F3)}, {3, QKeySequence(Qt::Key_F4)},
        {8, QKeySequence(Qt::Key_F5)}, {5, QKeySequence(Qt::Key_F6)}, {7, QKeySequence(Qt::Key_F7)}};
    // The key is appended to the existing hint, so button 1's hint becomes "經絡能量測量 (F2)".
    for (const auto& [n, key] : keys) {
        buttons_[n]->setShortcut(key);
        buttons_[n]->setToolTip(buttons_[n]->toolTip() + QStringLiteral(" (") +
                                key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    }
}

// item records each action in menuItems_ by name and clears its status tip. same makes a menu item
// trigger the matching tool bar action, so the menu and the button share one handler.
void TMeForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto item = [this](QAction* a, const QString& name, const QString& hint) {
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(QString());
        menuItems_[name] = a;
        return a;
    };
    auto same = [this](QAction* a, int button) {
        connect(a, &QAction::triggered, buttons_[button], &QAction::trigger);
    };
    same(item(bar->addAction(QStringLiteral("經絡測量")), QStringLiteral("gq1"),
              QStringLiteral("經絡能量測量")),
         1);
    same(item(bar->addAction(QStringLiteral("經絡解說")), QStringLiteral("g1"),
              QStringLiteral("各經絡相關資料圖例解說")),
         4);
    same(item(bar->addAction(QStringLiteral("資料處理")), QStringLiteral("N2"),
              QStringLiteral("讀取或修改資料")),
         3);

    QMenu* support = bar->addMenu(QStringLiteral("系統支援"));
    support->setObjectName(QStringLiteral("tw1Menu"));
    support->setToolTipsVisible(true);
    // Registering the submenu's own action as "tw1" lets SetMenusVisible hide the whole support
    // menu at once.
    item(support->menuAction(), QStringLiteral("tw1"), QStringLiteral("系統支援與服務"));
    same(item(support->addAction(WorkstationIcon(QStringLiteral("programs")), QStringLiteral("專家療程設定")),
              QStringLiteral("w2"), QStringLiteral("自訂專家療程系統")),
         5);
    connect(item(support->addAction(WorkstationIcon(QStringLiteral("usersettings")),
                                    QStringLiteral("用戶資料設定")),
                 QStringLiteral("w1"), QStringLiteral("用戶連結與資料設定")),
            &QAction::triggered, this, &TMeForm::OpenUserSettings);
    same(
        item(support->addAction(WorkstationIcon(QStringLiteral("calibrate")), QStringLiteral("數位校準系統")),
             QStringLiteral("N1"), QStringLiteral("自動數位校準系統")),
        7);
    support->addSeparator();
    same(item(support->addAction(WorkstationIcon(QStringLiteral("files")), QStringLiteral("檔案匯入/匯出")),
              QStringLiteral("N5"), QStringLiteral("客戶及檢測資料處理")),
         8);
    // Backups has no tool bar button, so this item opens its window directly.
    connect(item(support->addAction(WorkstationIcon(QStringLiteral("files")), QStringLiteral("備份與還原")),
                 QStringLiteral("N6"), QStringLiteral("資料庫備份與還原")),
            &QAction::triggered, this, [this] { OpenSubWindow(SubWindow::Backups); });
    support->addSeparator();
    connect(item(support->addAction(WorkstationIcon(QStringLiteral("exit")), QStringLiteral("離開系統")),
                 QStringLiteral("t1"), QStringLiteral("退出O.R.U.K.系統執行")),
            &QAction::triggered, this, [this] {
                EnableToolbar(false);
                close();
            });
    connect(item(bar->addAction(QStringLiteral("關於版本")), QStringLiteral("i1"), QString()),
            &QAction::triggered, this, &TMeForm::OpenAbout);
    // Now that menuItems_ is filled, this disables the menu items; none has a factory yet.
    EnableToolbar(false);
}

void TMeForm::BuildCentre() {
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("Panel1"));
    centre->setAutoFillBackground(true);
    QPalette pal = centre->palette();
    // The gradient runs over a fixed 900 pixels from top to bottom, whatever the window's height.
    QLinearGradient g(0, 0, 0, 900);
    g.setColorAt(0, QColor(0xF4, 0xF8, 0xFB));
    g.setColorAt(1, QColor(0xD9, 0xE6, 0xEF));
    pal.setBrush(QPalette::Window, g);
    centre->setPalette(pal);

    auto* version = new QLabel(Branding::VersionText(), centre);
    version->setObjectName(QStringLiteral("VersionLabel"));
    QFont vf = version->font();
    vf.setBold(true);
    vf.setPointSizeF(vf.pointSizeF() * 1.15);
    version->setFont(vf);
    auto* rights = new QLabel(Branding::RightsNotice(), centre);
    rights->setObjectName(QStringLiteral("RightsLabel"));
    webText_ = new QLabel(centre);
    webText_->setObjectName(QStringLiteral("WebLabel"));
    webText_->setText(
        QStringLiteral("URL: <a href=\"%1\">%1</a>").arg(Branding::WebAddress().toHtmlEscaped()));
    webText_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(webText_, &QLabel::linkActivated, this, [this] {
        // Opens the web address with an empty program name; TellLaunchProblem reports the launch
        // outcome.
        TellLaunchProblem(this, hooks_.launch(std::string(), Branding::WebAddress().toStdString()));
    });

    auto* logo = new QLabel(centre);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(WorkstationPicture(QStringLiteral("logo"), QSize(220, 220), this));
    logo->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(
        Branding::ProductTitle() + QStringLiteral(" Kv-50\n") + Branding::ProductSubtitle(), centre);
    title->setObjectName(QStringLiteral("TitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 2.2);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: #1F4E79;"));

    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(6);
    layout->addWidget(version);
    layout->addWidget(rights);
    layout->addWidget(webText_);
    layout->addStretch(1);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    setCentralWidget(centre);

    // The constructor and the settings dialog's saved handler find this label by its object name.
    auto* systemTitle = new QLabel(statusBar());
    systemTitle->setObjectName(QStringLiteral("SystemTitle"));
    systemTitle->setContentsMargins(6, 0, 6, 0);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(systemTitle, 1);
}

void TMeForm::SetWindowFactory(SubWindow which, WindowFactory factory) {
    factories_[which] = std::move(factory);
    // Re-applies the last on/off state, so a newly provided window is enabled at once, but only if
    // the tool bar is currently on.
    EnableToolbar(toolbarOn_);
}

QToolButton* TMeForm::Button(int number) const {
    // Looks the button up by the object name given in BuildToolbar; an unknown number gives null.
    return findChild<QToolButton*>(QStringLiteral("ToolButton%1").arg(number));
}

QAction* TMeForm::MenuItem(const QString& name) const {
    auto it = menuItems_.find(name);
    return it == menuItems_.end() ? nullptr : it->second;
}

// For example, on = true with no Calibration factory leaves button 7 disabled, while exit and the
// user functions follow on alone.
void TMeForm::EnableToolbar(bool on) {
    toolbarOn_ = on;
    for (int n : kActionButtons) {
        auto which = WindowOfButton(n);
        const bool provided = !which || factories_.count(*which) > 0;
        buttons_[n]->setEnabled(on && provided);
    }
    // Menu items follow only whether their window exists.
    const std::pair<const char*, SubWindow> items[] = {
        {"gq1", SubWindow::Measurement}, {"g1", SubWindow::Explanation}, {"N2", SubWindow::Records},
        {"w2", SubWindow::Programs},     {"N1", SubWindow::Calibration}, {"N5", SubWindow::Files},
        {"N6", SubWindow::Backups}};
    // Names that are missing from menuItems_ are skipped.
    for (const auto& [name, w] : items)
        if (QAction* a = MenuItem(QString::fromLatin1(name)))
            a->setEnabled(factories_.count(w) > 0);
}

void TMeForm::SetMenusVisible(bool on) {
    // Only these four are hidden; the "N2" records item stays visible while disabled.
    for (const char* name : {"gq1", "g1", "tw1", "i1"})
        if (QAction* a = MenuItem(QString::fromLatin1(name)))
            a->setVisible(on);
}

void TMeForm::ApplyUserFunctions() {
    // For example, "101" hides only button 12, and buttons 14 to 16 stay shown because the text
    // ends before them.
    const std::string& visible = state_.settings.UserFuncVisible;
    for (int k = 1; k <= 6; ++k) {
        // Any character other than "0" shows the button; a short text shows the rest.
        const bool shown = !(static_cast<std::size_t>(k - 1) < visible.size() && visible[k - 1] == '0');
        buttons_[10 + k]->setVisible(shown);
        buttons_[10 + k]->setToolTip(QString::fromStdString(state_.settings.UserFuncHint[k]));
    }
}

// The tool bar is disabled while open runs so no second window can start from it. Afterwards it is
// switched on again unconditionally, and FocusReturn is held for the whole call.
bool TMeForm::WithOfflineGuard(const std::function<void()>& open) {
    if (!state_.DeviceOnline) {
        ShowMsg(this, MsgType::InformImportant, OfflineMessage());
        return false;
    }
    const FocusReturn focus(this);
    EnableToolbar(false);
    open();
    EnableToolbar(true);
    return true;
}

void TMeForm::OpenSubWindow(SubWindow which) {
    // A window without a factory does nothing, not even the off-line message.
    auto it = factories_.find(which);
    if (it == factories_.end())
        return;
    WithOfflineGuard([&] {
        // BrowseFromMain is set before the factory runs, so the Records window is built knowing it
        // came from the main window.
        if (which == SubWindow::Records)
            state_.BrowseFromMain = true;
        // The dialog is owned here and deleted when the lambda ends, after exec returns.
        std::unique_ptr<QDialog> dlg(it->second(this));
        if (dlg)
            dlg->exec();
        else // a window is refused only when its database is not open: say so, never nothing
            ShowMsg(this, MsgType::InformImportant,
                    QStringLiteral("資料庫沒有開啟，無法開啟這個視窗。請結束本系統後重新啟動。"));
    });
}

void TMeForm::OpenUserSettings() {
    RunUserSettings({});
}

void TMeForm::OpenUserSettingsForReportHeader() {
    RunUserSettings(ReportHeaderReason());
}

void TMeForm::RunUserSettings(const QString& reason) {
    WithOfflineGuard([&] {
        TMeCust dlg(state_, this);
        if (!reason.isEmpty())
            dlg.ShowReportHeaderReason(reason);
        // Without a saveSettings hook the dialog's writer does nothing, so nothing reaches the
        // file.
        dlg.SetLauncher(hooks_.launch);
        dlg.SetSettingsWriter([this](const Settings& s) {
            if (hooks_.saveSettings)
                hooks_.saveSettings(state_.WorkDir, s);
        });
        // On save, the tables and the status bar title are refreshed from the settings the dialog
        // has just changed.
        connect(&dlg, &TMeCust::saved, this, [this] {
            state_.RebuildTables();
            statusBar()
                ->findChild<QLabel*>(QStringLiteral("SystemTitle"))
                ->setText(QString::fromStdString(state_.settings.SystemTitle));
        });
        dlg.exec();
    });
    // Runs even when the guard refused the dialog; the buttons are simply set again from the same
    // settings.
    ApplyUserFunctions();
}

void TMeForm::OpenAbout() {
    WithOfflineGuard([&] {
        TAboutBox box(this);
        box.SetDeviceInfo(QString::fromStdString(state_.DeviceSerialNo),
                          QString::fromStdString(state_.DeviceHardwareVersion));
        if (device_) {
            // The box is the connection's context, so the connection ends when the box is
            // destroyed. A counter that arrives during exec is both stored in the state and shown.
            connect(device_, &DeviceControl::usageCounterRead, &box, [this, &box](long long count) {
                state_.DeviceUsageCount = count;
                box.SetUsageCounter(count);
            });
            device_->ReadUsageCounter();
        }
        box.exec();
    });
}

void TMeForm::RunUserFunction(int k) {
    // Only 1 to 6 are valid, matching the six user-function buttons; other values are ignored.
    if (k < 1 || k > 6)
        return;
    WithOfflineGuard([&] {
        TellLaunchProblem(
            this, hooks_.launch(state_.settings.UserFuncProgram[k], state_.settings.UserFuncParams[k]));
    });
}

// The zero-delay timer defers FirstActivation until the show has finished. A repeated show before
// it runs is harmless, because FirstActivation checks the flag first.
void TMeForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (state_.FirstActivation)
        QTimer::singleShot(0, this, &TMeForm::FirstActivation);
}

void TMeForm::FirstActivation() {
    if (!state_.FirstActivation)
        return;
    // The flag is cleared first, so a second queued call returns at once.
    state_.FirstActivation = false;
    if (device_)
        device_->SetFirstActivation(false);
    if (hooks_.runStatusWindow)
        hooks_.runStatusWindow(this);
    // Info() is read directly because an infoChanged signal may still be queued after the status
    // window has closed.
    if (device_) // the device thread's last word, even if its signal is still queued
        state_.DeviceOnline = device_->Info().online;
    if (state_.DeviceOnline) {
        EnableToolbar(true);
        SetMenusVisible(true);
        if (hooks_.askForReportHeader) {
            // The hook flag is cleared so the report header page opens only once, and it is
            // deferred so this method returns first.
            hooks_.askForReportHeader = false;
            QTimer::singleShot(0, this, &TMeForm::OpenUserSettingsForReportHeader);
        }
    } else {
        // The close is queued, so it runs after firstActivationFinished has gone out; closeEvent
        // then sees DeviceOnline false and skips the question.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        QApplication::restoreOverrideCursor();
    }
    emit firstActivationFinished(state_.DeviceOnline);
}

void TMeForm::ShowTrayNotice(const TrayNotice& n) {
    // Only these two values change the icon; any other keeps it, but the hint below is always
    // replaced.
    if (n.IconIndex == 15)
        tray_->setIcon(WorkstationIcon(QStringLiteral("tray-online")));
    else if (n.IconIndex == 16)
        tray_->setIcon(WorkstationIcon(QStringLiteral("tray-offline")));
    tray_->setToolTip(QString::fromStdString(n.Hint));
    if (n.ShowBalloon)
        ShowBalloon(*n.ShowBalloon);
}

bool TMeForm::TrayShown() const {
    // Messages go to the tray only when it is both visible and able to show them; otherwise
    // ShowBalloon uses the status bar.
    return tray_->isVisible() && QSystemTrayIcon::supportsMessages();
}

void TMeForm::ShowBalloon(const Balloon& b) {
    const QString title = QString::fromStdString(b.Title);
    const QString text = QString::fromStdString(b.Text);
    // The notice is kept for LastNotice() whether it goes to the tray or the status bar.
    lastNotice_ = title + QStringLiteral("：") + text;
    if (TrayShown()) {
        tray_->showMessage(title, text,
                           b.Icon == BalloonIcon::Error ? QSystemTrayIcon::Critical
                                                        : QSystemTrayIcon::Information,
                           b.DurationMs);
    } else {
        // Without a tray the same notice goes to the status bar for the same time.
        statusBar()->showMessage(lastNotice_, b.DurationMs);
    }
}

void TMeForm::HideBalloon() {
    if (TrayShown())
        tray_->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 1);
    else
        statusBar()->clearMessage();
}

void TMeForm::closeEvent(QCloseEvent* e) {
    // The question, the device sound and the device command happen only while online; an off-line
    // close goes straight to the database hook.
    if (state_.DeviceOnline) {
        if (device_)
            device_->PlayDeviceSound(2);
        // If the operator declines, the tool bar is switched back on, since the exit handlers
        // disabled it before calling close().
        if (!ShowMsg(this, MsgType::AskCaution, CloseQuestion())) {
            EnableToolbar(true);
            e->ignore();
            return;
        }
        if (device_) {
            // The command is sent and the device is waited for before the databases are
            // disconnected.
            device_->SendCommand(QStringLiteral("X0000"));
            device_->WaitIdle();
        }
    }
    if (hooks_.disconnectDatabases)
        hooks_.disconnectDatabases();
    EnableToolbar(false);
    tray_->hide();
    e->accept();
}

} // namespace oruk::gui
