#include "app/gui/WorkstationApplication.h"

#include "widgets/Look.h"
#include "widgets/MeMsag.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QtGlobal>
#include <exception>

namespace oruk::gui {

void SetUpWorkstationApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Sorvan Kv-50"));
    // The menu entry's name: desktops match the window to its entry and icon through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.sorvan.oruk"));
    ApplyWorkstationLook(app);
}

QString UnexpectedFailureMessage() {
    return QStringLiteral("剛才的操作因程式內部錯誤而中止，程式會繼續執行。請確認剛才的資料後再試一次。");
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("unknown exception");
    }
    return false;
}

void GuardedApplication::Report(const char* what) {
    qWarning("oruk: a window's handler failed: %s", what);
    // Shown after the failed event has unwound (never from inside a paint or a half-done handler),
    // and once for a burst of failures.
    if (reportPending_)
        return;
    reportPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            ShowMsg(activeWindow(), MsgType::InformImportant, UnexpectedFailureMessage());
            reportPending_ = false;
        },
        Qt::QueuedConnection);
}

} // namespace oruk::gui
