#pragma once

#include "GuiFixture.h"
#include "SimulatedDeviceRig.h"
#include "device/SimulatedDevice.h"
#include "measurement/gui/Medec.h"
#include "widgets/MeMsag.h"
#include "widgets/ValueGrid.h"

#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace oruk::test {

// Answers the coming message dialogs in turn (true = yes) and keeps their texts. A dialog
// stays visible while it fades out, so each is answered once.
inline std::shared_ptr<QStringList> Answers(QList<bool> answers, int timeoutMs = 20000) {
    auto texts = std::make_shared<QStringList>();
    auto* timer = new QTimer(qApp);
    auto answered = std::make_shared<QList<QPointer<gui::TMeMsag>>>();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* m = qobject_cast<gui::TMeMsag*>(QApplication::activeModalWidget());
        if (m && m->isVisible() && !answered->contains(m) && texts->size() < answers.size()) {
            answered->append(m);
            const bool yes = answers[texts->size()];
            texts->append(m->Memo1->toPlainText());
            (yes || !m->Button2->isVisible() ? (m->Button1->isVisible() ? m->Button1 : m->Button3)
                                             : m->Button2)
                ->click();
        }
        if (texts->size() >= answers.size() || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return texts;
}

// Chinese text as an input method commits it.
inline void TypeChinese(QWidget* box, const QString& text) {
    box->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

inline void Click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// Every value cell's text by display position.
inline OneBased<QString, kPointCount> CellsByPosition(const gui::ValueGrid& grid) {
    OneBased<QString, kPointCount> texts;
    for (int pos = 1; pos <= kPointCount; ++pos)
        texts[pos] = grid.CellText(CellOfPosition(pos)).trimmed();
    return texts;
}

// The measurement window on its own, on a simulated device with a simulated clock and the
// program's simulated operator: a whole run of 24 points takes well under a second.
class MeasureWindowTest : public WorkDirTest {
protected:
    // pauseMs: how long the simulated operator takes to reach each point.
    void Open(const std::function<void(SharedState&)>& prepare = {}, int pauseMs = 300) {
        SimulatedDeviceRig rig(pauseMs);
        clock_ = rig.clock;
        sim_ = rig.sim;
        device_ = std::move(rig.device);
        ASSERT_TRUE(device_->Info().online);
        state_.WorkDir = dir;
        state_.DeviceOnline = true;
        // The references the simulated device measures with, so values come out as the subject's.
        state_.settings.ProbeSdvL = rig.config.SdvL;
        state_.settings.ProbeSdvH = rig.config.SdvH;
        if (prepare)
            prepare(state_);
        window_ = std::make_unique<gui::TMedec>(state_, *device_, sim_);
        QObject::connect(window_.get(), &gui::TMedec::runEnded, [this] { ++ended_; });
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        device_.reset();
        WorkDirTest::TearDown();
    }
    // Runs check on the GUI thread every stepMs of device time until it returns true. The device
    // waits meanwhile, and every display it sent before has reached the window: the window shows
    // exactly where the run stands.
    void EveryDeviceStep(int stepMs, int untilMs, std::function<bool()> check) {
        auto done = std::make_shared<bool>(false);
        gui::TMedec* w = window_.get();
        for (int t = stepMs; t <= untilMs; t += stepMs)
            clock_->At(t, [w, done, check] {
                if (!*done)
                    QMetaObject::invokeMethod(
                        w, [&] { *done = check(); }, Qt::BlockingQueuedConnection);
            });
    }
    // Starts a run and waits until the window is idle again. The limit only catches a run that
    // never ends: a whole run under the sanitizers on a busy two-core machine takes over 30 s.
    bool Measure() {
        const int before = ended_;
        Click(window_->MeasureButton);
        return WaitFor([&] { return ended_ > before; }, 100000);
    }

    SimClock* clock_ = nullptr;
    SimulatedDevice* sim_ = nullptr;
    std::unique_ptr<DeviceControl> device_;
    SharedState state_;
    std::unique_ptr<gui::TMedec> window_;
    int ended_ = 0;
};

} // namespace oruk::test
