#pragma once
// Shared pieces of the screenshot tool: each window family adds its scenes in a file of its own
// (one function taking the running workstation), called once from main().
#include "app/gui/Workstation.h"

#include <QString>
#include <filesystem>
#include <functional>

class QAbstractButton;
class QImage;
class QPushButton;
class QWidget;

namespace oruk::gui {
class TMeMsag;
}

namespace oruk::shots {

// Processes events until cond() holds or the time is up; returns cond().
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 8000);
// Lets pending paints and timers run briefly.
void Settle();
// Saves a PNG of the widget as OUTDIR/<name>.png and prints its path.
void Save(QWidget* w, const QString& name);
// Saves a picture drawn off screen (a printed page) the same way.
void SaveImage(const QImage& image, const QString& name);
int SavedCount();
// Clicks `button` and, when the message dialog it opens appears, saves the window as <name> and
// the dialog as <name>-message, then answers with the dialog's button that `answer` picks.
void ShootMessage(QWidget* window, QAbstractButton* button, const QString& name,
                  const std::function<QPushButton*(gui::TMeMsag*)>& answer);
void SetOutputDir(const QString& dir);

// What every scene gets: the workstation after its first activation, on the simulated device,
// and its working directory.
struct ShotContext {
    gui::Workstation& ws;
    std::filesystem::path dir;
};

} // namespace oruk::shots
