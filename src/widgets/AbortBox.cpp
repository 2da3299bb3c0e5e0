/*
 * The print progress box. JobStarted clears the abort flag, centres the box and shows it.
 * AbortRequested lets events run, so that a press of the button can set the flag between sections.
 * JobEnded hides the box.
 */
#include "widgets/AbortBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace oruk::gui {

TAbortBox::TAbortBox(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("列印"));
    // CustomizeWindowHint with only the title hint leaves a bare title bar, so the button is the
    // one way to end the job.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(284, 104);
    // While the job runs only the abort button is meant to react.
    setWindowModality(Qt::ApplicationModal);
    Picture = new QLabel(this);
    Picture->setPixmap(QIcon(QStringLiteral(":/icons/print.svg")).pixmap(40, 40));
    Text = new QLabel(text, this);
    AbortButton = new QPushButton(QStringLiteral("中斷列印"), this);
    AbortButton->setAccessibleName(AbortButton->text());
    auto* top = new QHBoxLayout;
    top->addWidget(Picture);
    top->addWidget(Text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(AbortButton, 0, Qt::AlignHCenter);
    connect(AbortButton, &QPushButton::clicked, this, [this] {
        aborted_ = true;
        hide();
    });
}

void TAbortBox::JobStarted(const std::string& title) {
    aborted_ = false;
    setWindowTitle(QStringLiteral("列印"));
    setToolTip(QString::fromStdString(title));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Once, so the box is drawn before the first page is.
    QApplication::processEvents();
}

void TAbortBox::JobEnded() {
    hide();
}

bool TAbortBox::AbortRequested() {
    // Once abort has been requested, no further events are processed; the flag alone answers.
    if (!aborted_)
        QApplication::processEvents();
    return aborted_;
}

} // namespace oruk::gui
