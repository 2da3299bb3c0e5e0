#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace oruk::gui {

// Makes a sub-window for its parent; nothing when it cannot open (it has told the operator why).
using WindowFactory = std::function<QDialog*(QWidget* parent)>;

} // namespace oruk::gui
