#pragma once

#include <functional>

class QWidget;

namespace oruk::gui {

// Runs a database step of a window; when the database refuses it, tells the operator in
// `failureText` (or that the server was lost) and returns false, so the window leaves its data
// as it was.
bool RunDatabaseStep(QWidget* parent, const char* failureText, const std::function<void()>& step);

} // namespace oruk::gui
