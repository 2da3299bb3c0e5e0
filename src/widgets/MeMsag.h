#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace oruk::gui {

// The message dialog's types, numbered as the engines' observers number them: 1-3 ask yes/no,
// 4-6 inform; caption and picture are inquiry, caution, important in each half.
enum class MsgType {
    Ask = 1,
    AskCaution = 2,
    AskImportant = 3,
    Inform = 4,
    InformCaution = 5,
    InformImportant = 6
};

// The button a question starts on (Enter presses it). A question whose yes cannot be undone
// (a delete) starts on "否".
enum class MsgDefault { Yes, No };

// The message dialog: types 1-3 ask yes/no, 4-6 inform; caption and picture by type.
class TMeMsag : public QDialog {
    Q_OBJECT
public:
    TMeMsag(MsgType msgType, const QString& msgText, QWidget* parent = nullptr,
            MsgDefault msgDefault = MsgDefault::Yes);

    bool MsgResult() const { return msgResult_; }

    static QString CaptionFor(MsgType msgType);
    static constexpr int kFadeMs = 300;

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Image1 = nullptr;       // question
    QLabel* Image2 = nullptr;       // caution
    QLabel* Image3 = nullptr;       // important
    QPushButton* Button1 = nullptr; // 是
    QPushButton* Button2 = nullptr; // 否
    QPushButton* Button3 = nullptr; // 確  定

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    QPushButton* FirstButton() const;

    bool msgResult_ = false;
    MsgDefault default_ = MsgDefault::Yes;
    bool closing_ = false;
    QTimer* repaint_ = nullptr;
};

// Shows the message dialog modally and returns its result (true for 是 / 確  定).
bool ShowMsg(QWidget* parent, MsgType msgType, const QString& msgText,
             MsgDefault msgDefault = MsgDefault::Yes);

} // namespace oruk::gui
