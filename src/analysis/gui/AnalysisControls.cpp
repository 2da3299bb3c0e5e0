/*
 * Small factory helpers for the analysis window's widgets, each widget named for the accessibility
 * tree, together with text helpers that turn line vectors and text selections into QStrings.
 */
#include "analysis/gui/AnalysisControls.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace oruk::gui {

QString Joined(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& l : lines)
        out << Q(l);
    // Lines are joined with no trailing line break, and an empty vector gives an empty text.
    return out.join(QLatin1Char('\n'));
}

void SetTextColour(QLabel* label, const QColor& colour) {
    // Only WindowText is changed, on a copy of the label's palette, so the label keeps its other
    // roles.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QTextEdit* MakePane(QWidget* parent, const QString& name) {
    auto* pane = new QTextEdit(parent);
    pane->setReadOnly(true);
    // Pasted or inserted content stays plain text.
    pane->setAcceptRichText(false);
    pane->setAccessibleName(name);
    return pane;
}

QListWidget* MakeList(QWidget* parent, const QString& name) {
    auto* list = new QListWidget(parent);
    list->setAccessibleName(name);
    return list;
}

QToolButton* MakeToolButton(QWidget* parent, const QString& caption, const QString& icon,
                            const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setAccessibleName(caption);
    if (!icon.isEmpty())
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    b->setIconSize(QSize(28, 28));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // With no hint, the tooltip repeats the caption.
    b->setToolTip(hint.isEmpty() ? caption : hint);
    return b;
}

QLabel* AddField(QGridLayout* grid, int row, int column, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    auto* value = new QLabel(parent);
    value->setAccessibleName(caption);
    // As the buddy, the value label receives focus from the caption's mnemonic.
    label->setBuddy(value);
    grid->addWidget(label, row, column);
    grid->addWidget(value, row, column + 1);
    return value;
}

QString SelectedText(QTextEdit* pane) {
    // QTextCursor::selectedText separates blocks with U+2029, which is replaced here by '\n'.
    return pane->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QString SelectedText(QPlainTextEdit* pane) {
    return pane->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace oruk::gui
