#pragma once

class QWidget;

namespace oruk::gui {

// Escape (or the close box) on a window holding typed changes that are not saved: asks before
// they are thrown away. True when the operator agrees to discard them.
bool AskDiscardTyped(QWidget* parent);

} // namespace oruk::gui
