/*
 * Helpers that the scene functions share. The output folder and the count of written pictures live
 * in file-level variables. Settle and WaitFor pump the Qt event loop so windows can paint. Save
 * and SaveImage write PNGs there, print each path and count only successful writes, and
 * ShootMessage catches the modal message that a click opens.
 */
#include "Shots.h"

#include "widgets/MeMsag.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <iostream>

namespace oruk::shots {

namespace {
QString g_out;
int g_saved = 0;
} // namespace

void SetOutputDir(const QString& dir) {
    g_out = dir;
}
int SavedCount() {
    return g_saved;
}

// cond is tested before the clock, so a condition that is already true returns at once; each wait
// hands Qt at most 20 ms.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void SaveImage(const QImage& image, const QString& name) {
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (image.save(file)) {
        std::cout << file.toStdString() << "\n";
        ++g_saved;
    } else {
        std::cerr << "cannot save " << file.toStdString() << "\n";
    }
}

void Save(QWidget* w, const QString& name) {
    Settle();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (w->grab().save(file)) {
        std::cout << file.toStdString() << "\n";
        ++g_saved;
    } else {
        std::cerr << "could not write " << file.toStdString() << "\n";
    }
}

void ShootMessage(QWidget* window, QAbstractButton* button, const QString& name,
                  const std::function<QPushButton*(gui::TMeMsag*)>& answer) {
    // click() blocks inside the modal dialog's own event loop; this timer fires there, saves both
    // pictures and presses the chosen answer, which lets click() return.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* m = qobject_cast<gui::TMeMsag*>(QApplication::activeModalWidget());
        if (!m)
            return;
        // The timer is stopped first because Settle runs events and the timer could otherwise fire
        // again.
        timer->stop();
        Settle();
        Save(window, name);
        Save(m, name + QStringLiteral("-message"));
        answer(m)->click();
    });
    timer->start();
    button->click();
    timer->stop();
    timer->deleteLater();
}

} // namespace oruk::shots
