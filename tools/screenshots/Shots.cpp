#include "Shots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

} // namespace oruk::shots
