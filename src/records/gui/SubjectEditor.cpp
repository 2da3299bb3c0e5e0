/*
 * A dialog to type in a new subject or change a stored one. BuildWindow lays out the widgets
 * first, and then Fill loads them from the row (Change mode) or from an empty subject that takes
 * the current subject's sex. Fill also snapshots the loaded boxes in opened_. Typed reads the
 * boxes back into a Subject, which Save hands to Records and reject compares with that snapshot.
 * The shared state carries the mode and a saved flag. The flag is cleared on opening and set only
 * by a successful add.
 */
#include "records/gui/SubjectEditor.h"

#include "core/OleDate.h"
#include "db/WriteFailure.h"
#include "device/DeviceControl.h"
#include "widgets/DiscardQuestion.h"
#include "widgets/MeMsag.h"
#include "widgets/QtText.h"
#include "widgets/ToolBarBuilder.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>

namespace oruk::gui {

namespace {

// Day zero of the OLE day count in which birthdays are stored: day 2 is 1900-01-01.
const QDate kDayZero(1899, 12, 30);

// Drops the fraction (time of day) with floor, so 45000.75 gives day 45000 and -0.5 gives day -1,
// 1899-12-29.
QDate DateOfDays(double days) {
    return kDayZero.addDays(static_cast<qint64>(std::floor(days)));
}

// Whole days only, so a date read back from the picker never carries a time of day.
double DaysOf(const QDate& d) {
    return static_cast<double>(kDayZero.daysTo(d));
}

// toStdString converts to UTF-8, the form in which the Subject fields are kept.
std::string S(const QString& s) {
    return s.toStdString();
}

} // namespace

SubjectEditor::SubjectEditor(Records& records, SharedState& state, SubjectEditorMode mode,
                             std::optional<Subject> row, DeviceControl* device, QWidget* parent)
    : QDialog(parent), records_(records), state_(state), mode_(mode), row_(std::move(row)), device_(device) {
    setObjectName(QStringLiteral("SubjectEditor"));
    // The caller can read the mode and the flag after the dialog closes. Clearing the flag here
    // means it reads false unless an add is saved.
    state_.SubjectEditorMode = mode;
    state_.SubjectEditorSaved = false;
    // BuildWindow must come first: Fill writes into the widgets it creates.
    BuildWindow();
    Fill();
}

void SubjectEditor::BuildWindow() {
    ToolBarBuilder toolbar(this, Qt::ToolButtonTextBesideIcon, 24);
    SaveButton = toolbar.Add({"save", "儲  存", "儲存受測者資料", "SaveButton", [this] { Save(); }});
    LeaveButton =
        toolbar.Add({"exit", "    離  開    ", "離開受測者資料異動", "LeaveButton", [this] { Leave(); }});
    // The text beside the icon leaves out the caption's padding blanks.
    LeaveButton->defaultAction()->setIconText(QStringLiteral("離  開"));

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);
    int line = 0;
    // Each call adds a label and its line edit on the next grid row, the edit spanning columns 1
    // and 2. The lambda captures line by reference, so consecutive calls stack downwards. The
    // event filter lets eventFilter turn Enter into a focus move.
    auto edit = [&](const char* caption, const char* name, int maxLength) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        e->setAccessibleName(label->text());
        label->setBuddy(e);
        form->addWidget(label, line, 0, Qt::AlignRight);
        form->addWidget(e, line, 1, 1, 2);
        ++line;
        e->installEventFilter(this);
        return e;
    };
    Number = edit("編號:", "Number", kCustNoMaxLength);
    auto* must = new QLabel(QStringLiteral("(請務必輸入)"), this);
    must->setStyleSheet(QStringLiteral("color: #800000;"));
    // Number was added spanning two columns. It is put back into column 1 alone, so the reminder
    // label can take column 2.
    form->removeWidget(Number);
    form->addWidget(Number, 0, 1);
    form->addWidget(must, 0, 2);
    NameBox = edit("姓名:", "NameBox", kNameMaxLength);

    auto* birthLabel = new QLabel(QStringLiteral("生日:"), this);
    BirthdayTick = new QCheckBox(this);
    BirthdayTick->setObjectName(QStringLiteral("BirthdayTick"));
    BirthdayTick->setAccessibleName(QStringLiteral("生日"));
    Birthday = new QDateEdit(this);
    Birthday->setObjectName(QStringLiteral("Birthday"));
    Birthday->setCalendarPopup(true);
    // The picker shows dates in the system locale's short format.
    Birthday->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    Birthday->setMinimumDate(QDate(1900, 1, 1));
    Birthday->setAccessibleName(birthLabel->text());
    Birthday->installEventFilter(this);
    birthLabel->setBuddy(Birthday);
    auto* birthRow = new QHBoxLayout;
    birthRow->addWidget(BirthdayTick);
    birthRow->addWidget(Birthday);
    birthRow->addStretch();
    form->addWidget(birthLabel, line, 0, Qt::AlignRight);
    form->addLayout(birthRow, line, 1, 1, 2);
    ++line;
    // The picker is usable only while the tick is set. Fill also sets both states explicitly,
    // because toggled is not emitted when the tick is set to the state it already has.
    connect(BirthdayTick, &QCheckBox::toggled, Birthday, &QWidget::setEnabled);

    Address = edit("地址:", "Address", kAddrMaxLength);
    Email = edit("E-Mail:", "Email", kEmailMaxLength);
    Tel = edit("電話:", "Tel", kTelMaxLength);
    Mobile = edit("行動:", "Mobile", kTelMaxLength);
    Fax = edit("傳真:", "Fax", kTelMaxLength);

    auto* sex = new QGroupBox(QStringLiteral("性別"), this);
    Male = new QRadioButton(QStringLiteral("男  性"), sex);
    Male->setObjectName(QStringLiteral("Male"));
    Female = new QRadioButton(QStringLiteral("女  性"), sex);
    Female->setObjectName(QStringLiteral("Female"));
    for (QRadioButton* r : {Male, Female}) {
        r->setAccessibleName(r->text());
        r->installEventFilter(this);
    }
    auto* sexRow = new QHBoxLayout(sex);
    sexRow->addWidget(Male);
    sexRow->addWidget(Female);
    sexRow->addStretch();
    form->addWidget(sex, line++, 1, 1, 2);

    auto* remarks = new QGroupBox(QStringLiteral("備註欄"), this);
    Remarks = new QPlainTextEdit(remarks);
    Remarks->setObjectName(QStringLiteral("Remarks"));
    Remarks->setAccessibleName(remarks->title());
    Remarks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the remarks box instead of inserting a tab. The box gets no event filter, so
    // Enter still starts a new line here.
    Remarks->setTabChangesFocus(true);
    (new QVBoxLayout(remarks))->addWidget(Remarks);
    form->addWidget(remarks, line++, 0, 1, 3);
    form->setColumnStretch(1, 1);

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setWordWrap(true);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->addWidget(toolbar.Bar());
    main->addLayout(form, 1);
    main->addWidget(StatusBar1);
    resize(560, 560);

    setTabOrder(Number, NameBox);
    setTabOrder(NameBox, BirthdayTick);
    setTabOrder(BirthdayTick, Birthday);
    setTabOrder(Birthday, Address);
    setTabOrder(Address, Email);
    setTabOrder(Email, Tel);
    setTabOrder(Tel, Mobile);
    setTabOrder(Mobile, Fax);
    setTabOrder(Fax, Male);
    setTabOrder(Male, Remarks);

    // A number of only blanks counts as empty and keeps Save disabled.
    connect(Number, &QLineEdit::textChanged, this,
            [this](const QString& t) { SaveButton->setEnabled(!t.trimmed().isEmpty()); });
}

void SubjectEditor::Fill() {
    const SubjectEditorTexts texts = SubjectEditorTextsFor(mode_);
    setWindowTitle(Q(texts.caption));
    StatusBar1->setText(Q(texts.status));
    // Change mode without a row falls back to an empty subject, just as the add modes do.
    const Subject s = mode_ == SubjectEditorMode::Change && row_ ? *row_ : Subject{};
    // The add modes take the sex of the current subject held in the shared state.
    const bool male = mode_ == SubjectEditorMode::Change ? s.Male : state_.subject.Male;
    // birthday_ keeps the picker's starting day and whether the tick starts set. BirthdayOnOpen
    // works these out from the stored day (0 in the add modes) and the current time. eventFilter
    // consults birthday_ again when Enter is pressed in the picker.
    birthday_ = BirthdayOnOpen(mode_ == SubjectEditorMode::Change ? s.Birth : 0, OleNow());
    // The tuples hold references into s, which stays alive until Fill returns.
    const std::tuple<QLineEdit*, const std::string&, int> boxes[] = {
        {Number, s.CustNo, kCustNoMaxLength}, {NameBox, s.Name, kNameMaxLength},
        {Address, s.Addr, kAddrMaxLength},    {Email, s.Email, kEmailMaxLength},
        {Tel, s.Tel, kTelMaxLength},          {Mobile, s.Tel2, kTelMaxLength},
        {Fax, s.Tel3, kTelMaxLength}};
    for (const auto& [box, stored, limit] : boxes) {
        box->setMaxLength(BoxLimit(stored, limit)); // before the text, which it would cut
        box->setText(Q(stored));
    }
    Remarks->setPlainText(Q(s.Memo));
    (male ? Male : Female)->setChecked(true);
    Birthday->setDate(DateOfDays(birthday_.picker));
    BirthdayTick->setChecked(birthday_.ticked);
    Birthday->setEnabled(birthday_.ticked);
    // setText emits textChanged only when the text changes, so an empty number would leave the
    // button as BuildWindow made it. This line sets it in every case.
    SaveButton->setEnabled(!Number->text().trimmed().isEmpty());
    Number->setFocus();
    // The snapshot is taken last, after every box is loaded. reject therefore sees no edit when
    // nothing was typed, whereas an earlier snapshot would count the loaded values as edits.
    opened_ = Typed();
}

// Enter in a filtered box moves on instead of closing the dialog. From the name box it ticks the
// birthday and jumps into the picker. From the picker it may also clear the tick, as
// UntickOnPickerEnter decides from birthday_ and the picked day.
bool SubjectEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == NameBox) {
                BirthdayTick->setChecked(true);
                Birthday->setFocus();
            } else {
                const bool untick =
                    watched == Birthday && UntickOnPickerEnter(birthday_, DaysOf(Birthday->date()));
                focusNextChild(); // before the picker is disabled, which would move the focus itself
                if (untick)
                    BirthdayTick->setChecked(false);
            }
            return true; // swallowed: Enter never presses the dialog's buttons
        }
    }
    return QDialog::eventFilter(watched, event);
}

Subject SubjectEditor::Typed() const {
    // In Change mode the copy starts from the stored row, so RowId and any field the form does not
    // show keep their stored values. The text boxes are trimmed, but the memo is kept as typed.
    Subject s = row_ && mode_ == SubjectEditorMode::Change ? *row_ : Subject{};
    s.CustNo = TrimText(S(Number->text()));
    s.Name = TrimText(S(NameBox->text()));
    s.Male = Male->isChecked();
    // StoredBirthday turns the tick and the picked day into the stored day value.
    s.Birth = StoredBirthday(BirthdayTick->isChecked(), DaysOf(Birthday->date()));
    s.Addr = TrimText(S(Address->text()));
    s.Tel = TrimText(S(Tel->text()));
    s.Tel2 = TrimText(S(Mobile->text()));
    s.Tel3 = TrimText(S(Fax->text()));
    s.Email = TrimText(S(Email->text()));
    s.Memo = S(Remarks->toPlainText());
    return s;
}

// A refused duplicate plays device sound 1 when a device is attached, shows the message and
// returns focus to the number.
void SubjectEditor::RefuseDuplicate(const std::string& name, const QString& numberBack) {
    if (device_)
        device_->PlayDeviceSound(1);
    ShowMsg(this, MsgType::InformCaution, Q(DuplicateSubjectMessage(name)));
    // Add mode passes a null string and so keeps the typed number. Change mode puts back the row's
    // stored number.
    if (!numberBack.isNull())
        Number->setText(numberBack);
    Number->setFocus();
}

void SubjectEditor::Save() {
    const Subject s = Typed();
    if (s.CustNo.empty())
        return; // the button is disabled then; a shortcut changes nothing either
    SubjectChangeResult result;
    // A database error shows a message and keeps the dialog open with everything typed, so the
    // user can try again.
    try {
        // Change mode without a row is answered NotFound without touching the database.
        if (mode_ == SubjectEditorMode::Change && row_)
            result = records_.ChangeSubject(row_->RowId, s);
        else if (mode_ == SubjectEditorMode::Change)
            result.outcome = SubjectChange::NotFound;
        else
            result = records_.AddSubject(s);
    } catch (const DbError& e) {
        ShowMsg(
            this, MsgType::InformCaution,
            QString::fromUtf8(WriteFailureText(
                e, "受測者資料無法寫入資料庫，這次的異動沒有儲存。請確認資料庫檔案可以寫入後再試一次。")));
        return;
    }
    switch (result.outcome) {
    case SubjectChange::Duplicate:
        // Duplicate comes only from ChangeSubject or AddSubject, so in Change mode row_ is set
        // here.
        RefuseDuplicate(result.duplicateName,
                        mode_ == SubjectEditorMode::Change ? Q(TrimText(row_->CustNo)) : QString());
        return;
    case SubjectChange::NotFound:
        ShowMsg(this, MsgType::InformCaution, QStringLiteral("這位受測者已不在資料庫中，資料沒有儲存。"));
        // The subject is gone, so the dialog closes through Leave and the saved flag stays false.
        Leave();
        return;
    case SubjectChange::TooLong:
        ShowMsg(this, MsgType::InformCaution, Q(FieldTooLongMessage(result.tooLong)));
        return;
    case SubjectChange::Refused:
        ShowMsg(this, MsgType::InformCaution, Q(result.refusal + "資料沒有儲存。"));
        return;
    // Records refused an empty number; the disabled button already shows this, so no message
    // follows.
    case SubjectChange::EmptyNumber:
        return;
    case SubjectChange::Done:
        break;
    }
    // This is the trimmed number as stored, returned by SavedNumber once the dialog has been
    // accepted.
    savedNumber_ = s.CustNo;
    // Only an add sets the flag; a change accepts with it left false.
    if (mode_ != SubjectEditorMode::Change)
        state_.SubjectEditorSaved = true;
    accept();
}

void SubjectEditor::Leave() {
    // Leave calls the base reject directly, so it skips the overridden reject and its question.
    state_.SubjectEditorSaved = false;
    QDialog::reject();
}

void SubjectEditor::reject() {
    // The question is asked only when the boxes differ from the snapshot taken in Fill. Answering
    // no keeps the dialog open.
    if (SubjectEdited(opened_, Typed()) && !AskDiscardTyped(this))
        return;
    Leave();
}

} // namespace oruk::gui
