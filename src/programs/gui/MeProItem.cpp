/*
 * Builds and runs the dialog that adds a program or changes the one passed in. It edits the
 * number, name, description and picture, plus four function-key rows, each with a hint, a program
 * path, parameters, browse buttons and a test launch. Fill copies a Program into the widgets, and
 * FromBoxes reads them back, starting from the current program so that fields without a box carry
 * over. After filling, the constructor snapshots FromBoxes into opened_; reject compares against
 * that snapshot to decide whether to ask before discarding. Save writes through the library and
 * accepts only on success; every other outcome keeps the dialog open.
 */
#include "programs/gui/MeProItem.h"

#include "db/DbSession.h"
#include "db/WriteFailure.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramItemEditing.h"
#include "widgets/DiscardQuestion.h"
#include "widgets/FileChoosers.h"
#include "widgets/LaunchReport.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"
#include "widgets/PictureBox.h"
#include "widgets/ToolBarBuilder.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

std::string Text(const QLineEdit* e) {
    return e->text().toStdString();
}

// Only the program number and the test-launch arguments are trimmed; names, hints, paths and
// parameters are saved with their spaces as typed.
std::string Trimmed(const QLineEdit* e) {
    return e->text().trimmed().toStdString();
}

} // namespace

TMeProItem::TMeProItem(ProgramLibrary& library, const std::optional<Program>& current, Launcher launch,
                       Sound sound, QWidget* parent)
    : QDialog(parent), library_(library), current_(current), launch_(std::move(launch)),
      sound_(std::move(sound)) {
    setObjectName(QStringLiteral("MeProItem"));
    setWindowTitle(QStringLiteral("專家療程異動"));

    ToolBarBuilder toolbar(this, Qt::ToolButtonTextBesideIcon, 24);
    SaveButton = toolbar.Add({"save", "儲存資料  ", "儲存療程資料", "SaveButton", [this] { Save(); }});
    LeaveButton = toolbar.Add(
        {"exit", "   離  開   ", "離開療程異動系統", "LeaveButton", [this] { QDialog::reject(); }});

    // Number, name, treatment text and picture.
    auto* top = new QGridLayout;
    top->setHorizontalSpacing(8);
    // Caps typing at the given length in characters; the library can still refuse a value as too
    // long, which Save reports.
    auto edit = [this](const QString& name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        return e;
    };
    NumberEdit = edit(QStringLiteral("NumberEdit"), kProNoLength);
    NameEdit = edit(QStringLiteral("NameEdit"), kProNameLength);
    auto* numberLabel = new QLabel(QStringLiteral("療程編號:"), this);
    numberLabel->setBuddy(NumberEdit);
    NumberEdit->setAccessibleName(numberLabel->text());
    auto* nameLabel = new QLabel(QStringLiteral("療程名稱:"), this);
    nameLabel->setBuddy(NameEdit);
    NameEdit->setAccessibleName(nameLabel->text());
    auto* unique = new QLabel(QStringLiteral("（不得重複）"), this);
    unique->setStyleSheet(QStringLiteral("color: #A8302C;"));
    top->addWidget(numberLabel, 0, 0, Qt::AlignRight);
    top->addWidget(NumberEdit, 0, 1);
    top->addWidget(unique, 0, 2);
    top->addWidget(nameLabel, 1, 0, Qt::AlignRight);
    top->addWidget(NameEdit, 1, 1, 1, 2);
    auto* textBox = new QGroupBox(QStringLiteral("療程說明"), this);
    TextEdit = new QPlainTextEdit(textBox);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setAccessibleName(textBox->title());
    TextEdit->setTabChangesFocus(true); // Tab leaves the box, as in every other field
    (new QVBoxLayout(textBox))->addWidget(TextEdit);
    top->addWidget(textBox, 2, 0, 1, 3);
    top->setRowStretch(2, 1);
    top->setColumnStretch(1, 1);

    auto* photo = new QGroupBox(QStringLiteral("照片"), this);
    photo->setObjectName(QStringLiteral("PhotoBox"));
    Picture = new PictureBox(photo);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setMinimumSize(220, 200);
    PictureLoad = new QToolButton(photo);
    PictureLoad->setObjectName(QStringLiteral("PictureLoad"));
    PictureLoad->setText(QStringLiteral("異  動"));
    PictureLoad->setAccessibleName(PictureLoad->text());
    PictureClear = new QToolButton(photo);
    PictureClear->setObjectName(QStringLiteral("PictureClear"));
    PictureClear->setText(QStringLiteral("X"));
    PictureClear->setToolTip(QStringLiteral("Clear The Picture"));
    PictureClear->setAccessibleName(QStringLiteral("X"));
    OwnSize = new QCheckBox(QStringLiteral("原圖大小( 1 : 1 )"), photo);
    OwnSize->setObjectName(QStringLiteral("OwnSize"));
    // The check box only changes how the picture is drawn; FromBoxes also saves its state as
    // ProScal.
    connect(OwnSize, &QCheckBox::toggled, Picture, &PictureBox::SetOwnSize);
    connect(PictureLoad, &QToolButton::clicked, this, [this] {
        // When the chooser gives nothing, the current picture stays as it is.
        if (auto bytes = ChoosePicture(this))
            Picture->SetPicture(*bytes);
    });
    // An empty byte array clears the shown picture.
    connect(PictureClear, &QToolButton::clicked, this, [this] { Picture->SetPicture({}); });
    auto* photoLayout = new QVBoxLayout(photo);
    photoLayout->addWidget(Picture, 1);
    auto* photoButtons = new QHBoxLayout;
    photoButtons->addWidget(OwnSize);
    photoButtons->addStretch();
    photoButtons->addWidget(PictureLoad);
    photoButtons->addWidget(PictureClear);
    photoLayout->addLayout(photoButtons);

    auto* upper = new QHBoxLayout;
    // The text fields take three parts of the width and the photo takes two.
    upper->addLayout(top, 3);
    upper->addWidget(photo, 2);

    // The four function keys.
    auto* keys = new QGroupBox(this);
    auto* g = new QGridLayout(keys);
    g->setHorizontalSpacing(6);
    const char* heads[] = {"說明", "執行功能程式", "參數與檔案", "測試"};
    // Headings sit over grid columns 1, 2, 4 and 6; columns 3 and 5 hold the browse buttons and
    // have no heading.
    const int headCols[] = {1, 2, 4, 6};
    for (int i = 0; i < 4; ++i) {
        auto* h = new QLabel(QString::fromUtf8(heads[i]), keys);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        // Only the test heading is centred, over its single column of buttons.
        g->addWidget(h, 0, headCols[i], i == 3 ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    // Rows are numbered 1 to 4 to match the key numbers Program uses, so slot 0 of every array
    // stays null.
    for (std::size_t k = 1; k <= 4; ++k) {
        const QString n = QString::number(k);
        KeyBox[k] = new QCheckBox(QStringLiteral("程式 ") + n, keys);
        KeyBox[k]->setObjectName(QStringLiteral("KeyBox") + n);
        // These lambdas capture n by reference and run within this iteration, so each widget gets
        // its own row number in its object name and accessible name.
        auto rowEdit = [&](const QString& name, const char* head, int minWidth) {
            auto* e = new QLineEdit(keys);
            e->setObjectName(name + n);
            e->setMaxLength(kFunctionTextLength);
            e->setMinimumWidth(minWidth);
            e->setAccessibleName(QString::fromUtf8(head) + QLatin1Char(' ') + n);
            // The hint follows the text, so a long path can be read in full.
            connect(e, &QLineEdit::textChanged, e, [e](const QString& t) { e->setToolTip(t); });
            return e;
        };
        auto rowButton = [&](const QString& name, const QString& icon, const QString& hint) {
            auto* b = new QToolButton(keys);
            b->setObjectName(name + n);
            b->setIcon(WorkstationIcon(icon));
            b->setToolTip(hint);
            b->setAccessibleName(hint);
            b->setFocusPolicy(Qt::StrongFocus);
            return b;
        };
        HintEdit[k] = rowEdit(QStringLiteral("HintEdit"), "說明", 150);
        ProgramEdit[k] = rowEdit(QStringLiteral("ProgramEdit"), "執行功能程式", 200);
        ParamsEdit[k] = rowEdit(QStringLiteral("ParamsEdit"), "參數與檔案", 200);
        ProgramBrowse[k] = rowButton(QStringLiteral("ProgramBrowse"), QStringLiteral("browse"),
                                     QStringLiteral("設定執行程式或功能"));
        ParamsBrowse[k] = rowButton(QStringLiteral("ParamsBrowse"), QStringLiteral("browse"),
                                    QStringLiteral("設定參數或外部檔案"));
        TestButton[k] =
            rowButton(QStringLiteral("TestButton"), QStringLiteral("test"), QStringLiteral("連結功能測試"));
        // k is captured by value, so each button still acts on its own row after the loop ends.
        connect(ProgramBrowse[k], &QToolButton::clicked, this, [this, k] {
            const QString file = ChooseProgramFile(this, ProgramEdit[k]->text());
            // An empty result leaves the path as it was.
            if (!file.isEmpty())
                ProgramEdit[k]->setText(file);
        });
        connect(ParamsBrowse[k], &QToolButton::clicked, this, [this, k] {
            const QString file = ChooseParameterFile(this);
            if (!file.isEmpty())
                ParamsEdit[k]->setText(file);
        });
        connect(TestButton[k], &QToolButton::clicked, this, [this, k] {
            // Launches the trimmed text as it stands now, without saving, and shows whatever
            // problem the launcher reports.
            TellLaunchProblem(this, launch_(Trimmed(ProgramEdit[k]), Trimmed(ParamsEdit[k])));
        });
        const int r = static_cast<int>(k);
        g->addWidget(KeyBox[k], r, 0);
        g->addWidget(HintEdit[k], r, 1);
        g->addWidget(ProgramEdit[k], r, 2);
        g->addWidget(ProgramBrowse[k], r, 3);
        g->addWidget(ParamsEdit[k], r, 4);
        g->addWidget(ParamsBrowse[k], r, 5);
        g->addWidget(TestButton[k], r, 6, Qt::AlignHCenter);
    }
    // Only the hint, program and parameter columns stretch, in the ratio 2:3:3; the check boxes
    // and buttons keep their size.
    g->setColumnStretch(1, 2);
    g->setColumnStretch(2, 3);
    g->setColumnStretch(4, 3);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 8);
    main->addWidget(toolbar.Bar());
    main->addLayout(upper, 1);
    main->addWidget(keys);
    resize(1000, 640);

    // Save stays disabled while no number is given; this is checked on every change and once more
    // below for the filled-in value.
    connect(NumberEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { SaveButton->setEnabled(ProgramNumberGiven(t.toStdString())); });
    if (current_) {
        Fill(*current_);
        // When a program is changed, its number is locked, so only an add sets a number.
        NumberEdit->setEnabled(false);
    }
    SaveButton->setEnabled(ProgramNumberGiven(NumberEdit->text().toStdString()));
    // Taken last, after Fill and the default widget states, so a window nobody has touched
    // compares equal in reject.
    opened_ = FromBoxes();
}

void TMeProItem::reject() {
    // Asks only when the boxes differ from the snapshot; answering no to the question keeps the
    // dialog open.
    if (ProgramItemEdited(opened_, FromBoxes()) && !AskDiscardTyped(this))
        return;
    QDialog::reject();
}

void TMeProItem::Fill(const Program& p) {
    NumberEdit->setText(QString::fromStdString(p.ProNo));
    NameEdit->setText(QString::fromStdString(p.ProName));
    TextEdit->setPlainText(QString::fromStdString(p.ProData));
    OwnSize->setChecked(p.ProScal);
    // setChecked emits toggled only when the state changes, so the picture box is told directly.
    Picture->SetOwnSize(p.ProScal);
    Picture->SetPicture(p.ProPict);
    for (std::size_t k = 1; k <= 4; ++k) {
        const int key = static_cast<int>(k);
        KeyBox[k]->setChecked(p.FunctionKeyEnabled(key));
        HintEdit[k]->setText(QString::fromStdString(p.ProScrp[key]));
        ProgramEdit[k]->setText(QString::fromStdString(p.ProPrg[key]));
        ParamsEdit[k]->setText(QString::fromStdString(p.ProParm[key]));
    }
}

Program TMeProItem::FromBoxes() const {
    // Starting from the current program keeps any fields this window has no box for.
    Program p = current_.value_or(Program{});
    p.ProNo = Trimmed(NumberEdit);
    p.ProName = Text(NameEdit);
    p.ProData = TextEdit->toPlainText().toStdString();
    p.ProScal = OwnSize->isChecked();
    p.ProPict = Picture->Bytes();
    // Key k's box goes into enabled[k-1]; FunctionKeyFlags turns the four values into ProFN.
    std::array<bool, 4> enabled{};
    for (std::size_t k = 1; k <= 4; ++k) {
        const int key = static_cast<int>(k);
        enabled[k - 1] = KeyBox[k]->isChecked();
        p.ProScrp[key] = Text(HintEdit[k]);
        p.ProPrg[key] = Text(ProgramEdit[k]);
        p.ProParm[key] = Text(ParamsEdit[k]);
    }
    p.ProFN = FunctionKeyFlags(enabled);
    return p;
}

void TMeProItem::Save() {
    // Save is a public slot and can be reached while the button is disabled; this check keeps an
    // empty number from being written.
    if (!ProgramNumberGiven(NumberEdit->text().toStdString()))
        return;
    const Program p = FromBoxes();
    ProgramChangeResult r;
    try {
        // current_ decides between changing the shown program and adding a new one; a DbError from
        // either leaves the dialog open.
        r = current_ ? library_.ChangeProgram(p) : library_.AddProgram(p);
    } catch (const DbError& e) {
        // The window keeps what was typed, so the save can simply be repeated.
        ShowMsg(this, MsgType::InformCaution,
                QString::fromUtf8(
                    WriteFailureText(e, "療程資料無法寫入資料庫，請確認資料庫檔案可以寫入後再儲存一次。")));
        return;
    }
    switch (r.outcome) {
    case ProgramChange::Done:
        // After an add this is the new program's key, which the caller reads through SavedKey.
        savedKey_ = r.mkey;
        accept();
        return;
    case ProgramChange::Duplicate:
        // sound_ may be empty, so it is tested before it is called.
        if (sound_)
            sound_(1);
        ShowMsg(this, MsgType::InformCaution,
                QString::fromStdString(DuplicateProgramMessage(r.duplicateName)));
        // Focus returns to the number, the field that made the save fail.
        NumberEdit->setFocus();
        return;
    case ProgramChange::NotFound:
        ShowMsg(this, MsgType::InformCaution, QStringLiteral("這筆療程已經不在資料庫中，無法儲存修改。"));
        return;
    case ProgramChange::Refused:
        ShowMsg(this, MsgType::InformCaution, QString::fromStdString(r.refusal + "資料沒有儲存。"));
        NumberEdit->setFocus();
        return;
    case ProgramChange::EmptyNumber:
        // Returns without a message: the number check above and the disabled Save button already
        // cover this case.
        return;
    case ProgramChange::TooLong:
        ShowMsg(this, MsgType::InformCaution, QString::fromStdString(FieldTooLongMessage(r.tooLong)));
        return;
    }
}

} // namespace oruk::gui
