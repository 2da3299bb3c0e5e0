#pragma once

// The small pieces the analysis window's pages build themselves from.

#include "widgets/QtText.h"

#include <QString>
#include <string>
#include <vector>

class QColor;
class QGridLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTextEdit;
class QToolButton;
class QWidget;

namespace oruk::gui {

// The lines as one text, one line each.
QString Joined(const std::vector<std::string>& lines);

void SetTextColour(QLabel* label, const QColor& colour);

// A read-only plain-text pane, a list and a tool button with its icon (":/icons/<icon>.svg") above
// the caption; each named for the accessibility tree.
QTextEdit* MakePane(QWidget* parent, const QString& name);
QListWidget* MakeList(QWidget* parent, const QString& name);
QToolButton* MakeToolButton(QWidget* parent, const QString& caption, const QString& icon,
                            const QString& hint = {});

// A label and its value side by side, the label the value's buddy; returns the value.
QLabel* AddField(QGridLayout* grid, int row, int column, const QString& caption, QWidget* parent);

// The selected text of a pane with its line breaks as '\n'.
QString SelectedText(QTextEdit* pane);
QString SelectedText(QPlainTextEdit* pane);

} // namespace oruk::gui
