/*
 * Runs the start-up check as a modal, frameless dialog that shows the device's values, a USB lamp,
 * seven step lamps and a progress bar. On its first show it asks the device to start the status
 * check. The device's statusViewChanged and statusCheckFinished signals then drive ShowView and
 * CheckFinished. If the device is online, CheckFinished runs the database start-up callback with
 * this dialog, and the callback reports back through Lamp, Progress, StatusText, Message,
 * AskTryAgain and ProcessEvents. phase_ decides what a close request does, and done closes the
 * dialog only once.
 */
#include "app/gui/MeStatu.h"

#include "app/gui/Milestones.h"
#include "widgets/Lamp.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

const QColor kGreen(0x2E, 0xCC, 0x40);
const QColor kYellow(0xFF, 0xD0, 0x1A);
const QColor kRed(0xE8, 0x2A, 0x2A);

// Red and any value outside the three listed map to red.
QColor LampColour(StatusLampColour c) {
    switch (c) {
    case StatusLampColour::Green:
        return kGreen;
    case StatusLampColour::Yellow:
        return kYellow;
    case StatusLampColour::Red:
        break;
    }
    return kRed;
}

} // namespace

TMeStatu::TMeStatu(DeviceControl* device, DatabaseStartup databaseStartup, QWidget* parent)
    : QDialog(parent), device_(device), databaseStartup_(std::move(databaseStartup)) {
    setObjectName(QStringLiteral("MeStatu"));
    setWindowTitle(QStringLiteral("系統狀態設定"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Panel1"));
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("#Panel1 { background: #20262E; border: 1px solid #0B0E12; }"
                                        "#Panel1 QLabel { color: #E6EDF3; }"));

    // The segment display and its maker line.
    SegmentDisplay = new QLabel(QStringLiteral("Kv-50"), frame);
    SegmentDisplay->setObjectName(QStringLiteral("SegmentDisplay"));
    QFont seg(QStringLiteral("DejaVu Sans Mono"));
    seg.setStyleHint(QFont::Monospace);
    seg.setPointSize(30);
    seg.setBold(true);
    seg.setItalic(true);
    SegmentDisplay->setFont(seg);
    SegmentDisplay->setAlignment(Qt::AlignCenter);
    SegmentDisplay->setMinimumWidth(190);
    SegmentDisplay->setStyleSheet(
        QStringLiteral("QLabel#SegmentDisplay { background: #050805; color: #39FF5A; "
                       "border: 2px inset #3A3F44; padding: 6px 12px; }"));
    auto* powered = new QLabel(QStringLiteral("Powered By Sorvan"), frame);
    powered->setObjectName(QStringLiteral("PoweredLabel"));
    powered->setAlignment(Qt::AlignCenter);
    powered->setStyleSheet(QStringLiteral("color: #9FB3C8;"));
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(SegmentDisplay);
    left->addWidget(powered);
    left->addStretch();

    // The device values.
    auto* values = new QGridLayout;
    values->setHorizontalSpacing(12);
    values->setVerticalSpacing(8);
    UsbLabel = new QLabel(QStringLiteral("USB Status:"), frame);
    UsbLabel->setObjectName(QStringLiteral("UsbLabel"));
    // The USB lamp blinks yellow until a view sets its colour; done stops the blinking.
    ALed1 = new TALed(frame, 18);
    ALed1->setObjectName(QStringLiteral("ALed1"));
    ALed1->SetColour(kYellow);
    ALed1->SetLit(true);
    ALed1->SetBlinking(true);
    values->addWidget(UsbLabel, 0, 0);
    values->addWidget(ALed1, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    const QString names[] = {QStringLiteral("Device Mdl:"), QStringLiteral("Serial Num:"),
                             QStringLiteral("Hardware Ver:")};
    // Pointers to the member pointers let the loop fill ModelValue, SerialValue and HardwareValue
    // in the same order as names.
    QLabel** valueLabels[] = {&ModelValue, &SerialValue, &HardwareValue};
    const QString valueNames[] = {QStringLiteral("ModelValue"), QStringLiteral("SerialValue"),
                                  QStringLiteral("HardwareValue")};
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    for (int i = 0; i < 3; ++i) {
        auto* v = new QLabel(frame);
        v->setObjectName(valueNames[i]);
        v->setFont(mono);
        v->setMinimumWidth(190);
        v->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
        *valueLabels[i] = v;
        values->addWidget(new QLabel(names[i], frame), i + 1, 0);
        values->addWidget(v, i + 1, 1);
    }
    values->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    top->setSpacing(22);
    top->addLayout(left);
    top->addLayout(values, 1);

    // Seven step lamps and the progress bar.
    auto* lamps = new QHBoxLayout;
    lamps->setSpacing(10);
    // The step lamps are stored at indices 1 to 7, the same range Lamp accepts and ShowView counts
    // through.
    for (int i = 1; i <= 7; ++i) {
        auto* l = new TALed(frame, 14);
        l->setObjectName(QStringLiteral("hhALed%1").arg(i));
        l->SetColour(kGreen);
        hhALed[i] = l;
        lamps->addWidget(l);
    }
    ProgressBar1 = new QProgressBar(frame);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(14);
    lamps->addSpacing(8);
    lamps->addWidget(ProgressBar1, 1);

    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(20, 18, 20, 14);
    inner->setSpacing(16);
    inner->addLayout(top);
    inner->addLayout(lamps);

    // Status bar and exit button.
    StatusBar1 = new QLabel(QStringLiteral("Environment Setup. Please Wait...."), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setWordWrap(true);
    // Leaves room for two wrapped lines of status text.
    StatusBar1->setMinimumHeight(StatusBar1->fontMetrics().height() * 2 + 4);
    ExitButton = new QPushButton(WorkstationIcon(QStringLiteral("exit")), QStringLiteral("離  開"), this);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    ExitButton->setToolTip(QStringLiteral("離開O.R.U.K.系統執行功能"));
    ExitButton->setMinimumWidth(100);
    // The exit button stays hidden until a view or an off-line result offers it.
    ExitButton->hide();
    connect(ExitButton, &QPushButton::clicked, this, &TMeStatu::Exit);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 6, 12, 8);
    bottom->setSpacing(12);
    bottom->addWidget(StatusBar1, 1);
    bottom->addWidget(ExitButton, 0, Qt::AlignVCenter);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(frame, 1);
    main->addLayout(bottom);
    setStyleSheet(QStringLiteral("TMeStatu, oruk--gui--TMeStatu { background: #ECEFF3; }"));
    resize(sizeHint().expandedTo(QSize(560, 280)));

    // With no device, no signals are connected; showEvent makes up the result instead.
    if (device_) {
        connect(device_, &DeviceControl::statusViewChanged, this, &TMeStatu::ShowView);
        connect(device_, &DeviceControl::statusCheckFinished, this, &TMeStatu::CheckFinished);
    }
}

void TMeStatu::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Re-centred on every show; the rest runs only on the first.
    if (QWidget* p = parentWidget()) // centred on the main window
        move(p->geometry().center() - rect().center());
    if (!firstActivation_)
        return;
    firstActivation_ = false;
    // Full opacity is restored, because done may have faded the dialog out.
    setWindowOpacity(1.0);
    ModelValue->clear();
    SerialValue->clear();
    HardwareValue->clear();
    if (device_) {
        Milestone("status-check-start");
        device_->StartStatusCheck();
    } else {
        // Builds a finished result that reports no device, with all seven lamps lit and full
        // progress, and hands it straight to CheckFinished.
        StatusCheckOutcome none;
        none.ErrorText = kNoDeviceMessage;
        none.View.StatusText = kNoDeviceMessage;
        none.View.ExitButtonVisible = true;
        none.View.Model = none.View.Serial = none.View.HardwareVersion = "None!";
        none.View.ValuesShown = true;
        none.View.Progress = 100;
        none.View.StepLampsOn = 7;
        CheckFinished(none);
    }
}

void TMeStatu::ShowView(const StatusCheckView& v) {
    ALed1->SetColour(LampColour(v.Lamp));
    // The values change only when ValuesShown is set, so earlier ones stay on screen.
    if (v.ValuesShown) {
        ModelValue->setText(QString::fromStdString(v.Model));
        SerialValue->setText(QString::fromStdString(v.Serial));
        HardwareValue->setText(QString::fromStdString(v.HardwareVersion));
    }
    ProgressBar1->setValue(v.Progress);
    for (int i = 1; i <= 7; ++i)
        hhALed[i]->SetLit(i <= v.StepLampsOn);
    StatusBar1->setText(QString::fromStdString(v.StatusText));
    ExitButton->setVisible(v.ExitButtonVisible);
}

void TMeStatu::CheckFinished(const StatusCheckOutcome& out) {
    Milestone("status-check-end");
    ShowView(out.View);
    online_ = out.Online;
    if (!online_) {
        // The error text replaces the view's status text.
        StatusBar1->setText(QString::fromStdString(out.ErrorText));
        ExitButton->show();
        ExitButton->setFocus();
        phase_ = Phase::ExitOffered;
        // A close asked for during the check was only recorded by closeEvent; it is acted on here.
        if (closeRequested_) // the operator asked to leave while the check ran
            Exit();
        return;
    }
    if (databaseStartup_) {
        // The database callback runs synchronously in this phase, so closeEvent defers any close
        // until it returns.
        phase_ = Phase::StartingDatabases;
        ExitButton->hide();
        const bool ok = databaseStartup_(*this);
        Milestone("databases-ready");
        if (!ok) {
            // A failed database start-up marks the device off-line, but the dialog is still
            // accepted.
            online_ = false;
            if (device_)
                device_->SetOffline();
        }
    }
    phase_ = Phase::Finished;
    accept();
}

void TMeStatu::Exit() {
    phase_ = Phase::Finished;
    // Setting online_ false here also makes done skip the fade.
    online_ = false;
    if (device_)
        device_->SetOffline();
    accept();
}

// Checking and StartingDatabases only record the request; ExitOffered exits at once; only Finished
// lets the dialog close normally.
void TMeStatu::closeEvent(QCloseEvent* e) {
    // The window manager's close (Alt+F4) must not cut the check or the database start-up short:
    // the main window would go on with a device checked halfway and no databases.
    switch (phase_) {
    case Phase::Checking:
    case Phase::StartingDatabases:
        closeRequested_ = true;
        e->ignore();
        return;
    case Phase::ExitOffered:
        e->ignore();
        Exit();
        return;
    case Phase::Finished:
        break;
    }
    QDialog::closeEvent(e);
}

void TMeStatu::Lamp(int lamp, LampState state) {
    // Lamp numbers outside 1 to 7 are ignored.
    if (lamp < 1 || lamp > 7)
        return;
    // Done lights the lamp green; any other state turns it yellow, and Unlit switches it off.
    hhALed[lamp]->SetColour(state == LampState::Done ? kGreen : kYellow);
    hhALed[lamp]->SetLit(state != LampState::Unlit);
}

void TMeStatu::Progress(int percent) {
    ProgressBar1->setValue(percent);
}

void TMeStatu::StatusText(const std::string& text) {
    StatusBar1->setText(QString::fromStdString(text));
    // The repaint is immediate, because the callers run synchronous work that may not return to
    // the event loop.
    StatusBar1->repaint();
}

void TMeStatu::LabelText(const std::string& text) {
    UsbLabel->setText(QString::fromStdString(text));
}

void TMeStatu::Message(int type, const std::string& text) {
    // The int is cast to MsgType as given, with no range check.
    ShowMsg(this, static_cast<MsgType>(type), QString::fromStdString(text));
}

// The first argument is ignored; the answer to the question is returned as the operator's choice.
bool TMeStatu::AskTryAgain(int, const std::string& text) {
    // Another program may let go of the database in a moment: the operator decides.
    return ShowMsg(this, MsgType::AskCaution, QString::fromStdString(text + "\n要再試一次嗎？"));
}

void TMeStatu::ProcessEvents() {
    // User input is excluded, so clicks and keys cannot act while the start-up is still running.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMeStatu::keyPressEvent(QKeyEvent* e) {
    // Escape is the exit button once it is offered, and nothing while the check runs.
    if (e->key() == Qt::Key_Escape) {
        // This replaces QDialog's default Escape, which would reject the dialog during the check.
        if (ExitButton->isVisible())
            ExitButton->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TMeStatu::done(int r) {
    // closing_ makes any later call a no-op, so a close that arrives during the fade is ignored.
    if (closing_)
        return;
    closing_ = true;
    if (online_) {
        Milestone("fade-start");
        // The fade runs only after a successful, online start-up; the milestones mark its start
        // and end.
        FadeOut(this, kFadeMs);
        Milestone("fade-end");
    }
    ProgressBar1->setEnabled(false);
    ALed1->SetBlinking(false);
    QDialog::done(r);
}

} // namespace oruk::gui
