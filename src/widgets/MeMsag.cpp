/*
 * Builds the modal message dialog: a picture column, a read-only text area, and either yes/no or
 * OK buttons chosen by the numeric message type. Showing resets the result and starts a 100 ms
 * repaint timer. done() stops the timer, fades the window out, hides pictures and buttons, then
 * closes. ShowMsg runs one dialog on the stack and returns true only for 是 or 確  定.
 */
#include "widgets/MeMsag.h"

#include "widgets/Look.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace oruk::gui {

QString TMeMsag::CaptionFor(MsgType msgType) {
    // Types are grouped in pairs: 1/4 inquiry, 2/5 caution, 3/6 important. Any other value gets an
    // empty caption.
    switch (static_cast<int>(msgType)) {
    case 1:
    case 4:
        return QStringLiteral("詢問資訊");
    case 2:
    case 5:
        return QStringLiteral("注意");
    case 3:
    case 6:
        return QStringLiteral("重要資訊");
    default:
        return {};
    }
}

TMeMsag::TMeMsag(MsgType type, const QString& msgText, QWidget* parent, MsgDefault msgDefault)
    : QDialog(parent), default_(msgDefault) {
    setObjectName(QStringLiteral("MeMsag"));
    setWindowTitle(CaptionFor(type));
    const int msgType = static_cast<int>(type);
    // Dialog border with the system menu only: no minimise, maximise or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* pictures = new QVBoxLayout;
    const QString names[] = {QStringLiteral("question"), QStringLiteral("caution"),
                             QStringLiteral("important")};
    // Pointers to the members let the loop store each new label in Image1, Image2 or Image3.
    QLabel** images[] = {&Image1, &Image2, &Image3};
    for (int i = 0; i < 3; ++i) {
        auto* img = new QLabel(this);
        img->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        img->setPixmap(WorkstationPicture(names[i], QSize(56, 56), this));
        img->setFixedSize(60, 60);
        img->setAlignment(Qt::AlignCenter);
        // Every picture starts hidden; the type shows at most one of them below.
        img->hide();
        pictures->addWidget(img);
        *images[i] = img;
    }
    pictures->addStretch();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->clear();
    Memo1->appendPlainText(msgText);
    Memo1->setFrameShape(QFrame::NoFrame);
    // Reads as the dialog's text, not as an input box.
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QFont memoFont = Memo1->font();
    memoFont.setPointSizeF(memoFont.pointSizeF() * 1.1);
    Memo1->setFont(memoFont);
    Memo1->setMinimumSize(300, 70);
    // A long text (a list of refused numbers) makes the box taller, up to a limit, and is read
    // from its first line; the usual few lines keep the usual size.
    const int textHeight =
        QFontMetrics(memoFont).boundingRect(QRect(0, 0, 290, 100000), Qt::TextWordWrap, msgText).height();
    // Example: a text measuring 200 pixels high gets a minimum of 224, while one measuring 500 is
    // capped at 420.
    if (textHeight > 90)
        Memo1->setMinimumHeight(std::min(textHeight + 24, 420));
    Memo1->moveCursor(QTextCursor::Start);
    // Without focus, the memo leaves the keyboard on the buttons.
    Memo1->setFocusPolicy(Qt::NoFocus);

    Button1 = new QPushButton(QStringLiteral("是"), this);
    Button2 = new QPushButton(QStringLiteral("否"), this);
    Button3 = new QPushButton(QStringLiteral("確  定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3->setObjectName(QStringLiteral("Button3"));
    for (auto* b : {Button1, Button2, Button3}) {
        b->setMinimumWidth(96);
        // Buttons are not autoDefault, so only the one made default by FirstButton reacts to
        // Enter.
        b->setAutoDefault(false);
        b->hide();
    }
    // 是 and 確  定 both give true. 否, Escape and the close box leave the result false.
    connect(Button1, &QPushButton::clicked, this, [this] {
        msgResult_ = true;
        accept();
    });
    connect(Button3, &QPushButton::clicked, this, [this] {
        msgResult_ = true;
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        msgResult_ = false;
        reject();
    });

    const bool ask = msgType >= 1 && msgType <= 3;
    // Maps types 1..6 to pictures 0..2, e.g. type 5 gives (5-1)%3 = 1, caution.
    const int picture = (msgType - 1) % 3; // 1/4 question, 2/5 caution, 3/6 important
    // Types outside 1..6 show no picture and fall to the OK button.
    if (msgType >= 1 && msgType <= 6)
        (*images[picture])->show();
    if (ask) {
        Button1->show();
        Button2->show();
    } else {
        Button3->show();
    }
    // The buttons are shown before this call because FirstButton checks whether Button3 is hidden.
    FirstButton()->setDefault(true);
    FirstButton()->setFocus();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addLayout(pictures);
    top->addWidget(Memo1, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(18, 18, 18, 14);
    main->setSpacing(14);
    main->addLayout(top, 1);
    main->addLayout(buttons);

    // The dialog repaints itself while open (keeps it fresh over busy windows).
    repaint_ = new QTimer(this);
    repaint_->setInterval(100);
    connect(repaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The dialog is at least 440 by 150, and larger when the layout needs it.
    resize(QSize(440, 150).expandedTo(minimumSizeHint()));
}

void TMeMsag::showEvent(QShowEvent* e) {
    // These are reset for each showing, so a reused dialog starts with no answer and can close
    // again.
    msgResult_ = false;
    closing_ = false;
    setWindowOpacity(1.0);
    repaint_->start();
    if (QScreen* s = screen()) // centred on the screen
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
    // Focus is set after the base show so that the starting button receives it.
    FirstButton()->setFocus();
}

QPushButton* TMeMsag::FirstButton() const {
    if (!Button3->isHidden())
        return Button3;
    // A question starts on 否 for the No default and on 是 otherwise.
    return default_ == MsgDefault::No ? Button2 : Button1;
}

void TMeMsag::done(int r) {
    // closing_ makes done() run once per showing; a re-entrant call during the fade returns at
    // once.
    if (closing_)
        return;
    closing_ = true;
    repaint_->stop();
    // Blocks for kFadeMs (300 ms) before the dialog actually closes.
    FadeOut(this, kFadeMs);
    // The next use starts clean.
    for (QWidget* w :
         {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2), static_cast<QWidget*>(Image3),
          static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3)})
        w->hide();
    QDialog::done(r);
}

bool ShowMsg(QWidget* parent, MsgType msgType, const QString& msgText, MsgDefault msgDefault) {
    TMeMsag dlg(msgType, msgText, parent, msgDefault);
    // The dialog lives only for this call; its result is read after exec returns.
    dlg.exec();
    return dlg.MsgResult();
}

} // namespace oruk::gui
