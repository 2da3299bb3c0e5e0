#pragma once

#include <QApplication>

namespace oruk::gui {

// Names the program for the desktop and gives it its look. Only the application's name is set,
// not a display name: the desktop would append that to every window caption.
void SetUpWorkstationApplication(QApplication& app);

// The sentence the operator reads when a window's handler failed unexpectedly.
QString UnexpectedFailureMessage();

// The application whose event delivery never lets an exception end the program: a handler that
// throws is reported to the operator in a sentence (the technical text goes to the log only) and
// the program goes on.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Report(const char* what);
    bool reportPending_ = false;
};

} // namespace oruk::gui
