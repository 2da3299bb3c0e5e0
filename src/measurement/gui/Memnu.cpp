/*
 * Runs the manual entry dialog for the 24 values of one measurement. The constructor builds the
 * toolbar, the date, time and memo boxes and the grid, then calls Load, which fills them from the
 * source that the mode picks and stores a snapshot in opened_. Grid edits go through CellCommitted
 * into sheet_, which holds the values; the pickers, the memo and high_ are read only at Save or
 * reject. Save either writes the shared current measurement or writes to the database through
 * StoreInDatabase, and the dialog stays open when that write fails.
 */
#include "measurement/gui/Memnu.h"

#include "core/OleDate.h"
#include "db/WriteFailure.h"
#include "measurement/ManualEntry.h"
#include "measurement/MeasurementView.h"
#include "records/Records.h"
#include "widgets/DiscardQuestion.h"
#include "widgets/MeMsag.h"
#include "widgets/QtText.h"
#include "widgets/ToolBarBuilder.h"
#include "widgets/ValueGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace oruk::gui {

namespace {

// Turns an OLE day number into a Qt date and time. The 1e-6 absorbs float error, so 29.9999995 s
// shows as 30. The % 60 keeps a second that rounds up to 60 inside QTime's range.
QDateTime ToQDateTime(double days) {
    const CivilDateTime t = FromOleDate(days);
    return QDateTime(QDate(t.year, t.month, t.day),
                     QTime(t.hour, t.minute, static_cast<int>(std::floor(t.second + 1e-6)) % 60));
}

// The date's midnight as an OLE day number; TimeOf supplies the fraction that ManualDateTime adds
// to it.
double DayOf(const QDate& d) {
    return ToOleDate(CivilDateTime{d.year(), d.month(), d.day(), 0, 0, 0});
}

// A time of day as a fraction of a day, e.g. 12:00:00 gives 43200 / 86400 = 0.5.
double TimeOf(const QTime& t) {
    return (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0;
}

} // namespace

TMemnu::TMemnu(SharedState& state, Records* records, ManualEntrySource source, QWidget* parent)
    : QDialog(parent), state_(state), records_(records), source_(std::move(source)),
      sheet_(PointValues{}, state_.tables) {
    setObjectName(QStringLiteral("Memnu"));
    // A mode of None opens as Current, so mode_ always names a real source.
    mode_ =
        state_.ManualEntryMode == ManualEntryMode::None ? ManualEntryMode::Current : state_.ManualEntryMode;
    const ManualEntryTexts texts = ManualEntryTextsFor(mode_);
    setWindowTitle(Q(texts.caption));
    status_ = Q(texts.status);

    ToolBarBuilder toolbar(this, Qt::ToolButtonTextUnderIcon, 32);
    SaveButton = toolbar.Add({"save", "    儲  存    ", "儲存已修改數據", "ToolButton1", [this] { Save(); }});
    ClearButton =
        toolbar.Add({"clear", "清  除", "清除表中數據資料", "ToolButton2", [this] { ClearValues(); }});
    CancelButton = toolbar.Add(
        {"discard", "    放  棄    ", "放棄修改資料", "ToolButton3", [this] { QDialog::reject(); }});
    // Read out without the blanks that only widen the buttons.
    SaveButton->setAccessibleName(QStringLiteral("儲  存"));
    CancelButton->setAccessibleName(QStringLiteral("放  棄"));
    toolbar.AddSeparator();
    auto* voltageMenu = new QMenu(this);
    for (int v : {0, 1}) {
        QAction* a = voltageMenu->addAction(Q(kVoltageCaptions[v]));
        a->setCheckable(true);
        VoltageItem[static_cast<std::size_t>(v)] = a;
        // The two entries act as a radio pair: SetHighVoltage sets both check marks, so picking
        // one unchecks the other.
        connect(a, &QAction::triggered, this, [this, v] { SetHighVoltage(v == 1); });
    }
    VoltageButton = toolbar.AddMenu({"test", "測量電位", "測量電位", "ToolButton4"}, voltageMenu);

    // Date and time with the tick box that enables them, and the memo.
    DateTick = new QCheckBox(QStringLiteral("指定測量日期與時間"), this);
    DateTick->setObjectName(QStringLiteral("DateTick"));
    DateTick->setAccessibleName(DateTick->text());
    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setCalendarPopup(true);
    DatePicker->setAccessibleName(QStringLiteral("測量日期:"));
    TimePicker = new QTimeEdit(this);
    TimePicker->setObjectName(QStringLiteral("TimePicker"));
    TimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    TimePicker->setAccessibleName(QStringLiteral("測量時間:"));
    // Unticking greys the pickers; Save then passes the tick to ManualDateTime, which decides
    // whether their values count.
    connect(DateTick, &QCheckBox::toggled, this, [this](bool on) {
        DatePicker->setEnabled(on);
        TimePicker->setEnabled(on);
    });
    auto* dateLabel = new QLabel(QStringLiteral("測量日期:"), this);
    dateLabel->setBuddy(DatePicker);
    auto* timeLabel = new QLabel(QStringLiteral("測量時間:"), this);
    timeLabel->setBuddy(TimePicker);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setAccessibleName(QStringLiteral("症狀描述與處置"));
    Memo->setTabChangesFocus(true); // Tab leaves the box, as in every other field
    // Four text lines plus a margin, so the memo does not squeeze the grid.
    Memo->setFixedHeight(Memo->fontMetrics().lineSpacing() * 4 + 12);
    auto* memoLabel = new QLabel(QStringLiteral("症狀描述與處置"), this);
    memoLabel->setBuddy(Memo);

    auto* when = new QGridLayout;
    when->addWidget(DateTick, 0, 0, 1, 2);
    when->addWidget(dateLabel, 1, 0, Qt::AlignRight);
    when->addWidget(DatePicker, 1, 1);
    when->addWidget(timeLabel, 2, 0, Qt::AlignRight);
    when->addWidget(TimePicker, 2, 1);
    auto* memoBox = new QVBoxLayout;
    memoBox->addWidget(memoLabel);
    memoBox->addWidget(Memo);
    auto* top = new QHBoxLayout;
    top->addLayout(when);
    top->addSpacing(16);
    top->addLayout(memoBox, 1);

    TitleText = new QLabel(Q(texts.title), this);
    TitleText->setObjectName(QStringLiteral("TitleText"));
    QFont bold = TitleText->font();
    bold.setBold(true);
    TitleText->setFont(bold);
    TitleEnglish = new QLabel(QStringLiteral("Meridian Energy Values"), this);
    TitleEnglish->setObjectName(QStringLiteral("TitleEnglish"));
    Grid = new ValueGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetHeaders(HeadersFor(state_.tables));
    Grid->SetAllowedCharacters(QString::fromLatin1(kManualAllowedCharacters));
    Grid->SetEditable(true);
    TitleText->setBuddy(Grid);
    connect(Grid, &ValueGrid::cellCommitted, this, &TMemnu::CellCommitted);
    // Enter moves on only from a cell that holds something, so an empty cell keeps the cursor
    // until it is filled.
    connect(Grid, &ValueGrid::enterPressed, this, [this](GridCell cell) {
        if (!Grid->CellText(cell).trimmed().isEmpty())
            Grid->SetCurrentCell(CellAfterEnter(cell));
    });
    auto* head = new QHBoxLayout;
    head->addWidget(TitleText);
    head->addWidget(TitleEnglish);
    head->addStretch();
    auto* limbs = new QHBoxLayout;
    limbs->setSpacing(0);
    // Offsets the limb captions by the row header and frame so each caption, six cells wide, sits
    // over its own columns.
    limbs->addSpacing(Grid->verticalHeader()->width() + Grid->frameWidth());
    for (const QString& text : {QStringLiteral("手部"), QStringLiteral("足部")}) {
        auto* l = new QLabel(text, this);
        l->setFont(bold);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedWidth(6 * ValueGrid::kCellWidth);
        l->setStyleSheet(QStringLiteral("background: #dfe6f5; border: 1px solid #b8c4dc;"));
        limbs->addWidget(l);
    }
    limbs->addStretch();

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setContentsMargins(6, 2, 6, 2);
    StatusBar1->setWordWrap(true);
    StatusBar1->setMinimumHeight(StatusBar1->fontMetrics().height() * 2 + 8);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->addWidget(toolbar.Bar());
    main->addLayout(top);
    main->addLayout(head);
    main->addLayout(limbs);
    main->addWidget(Grid, 0, Qt::AlignLeft);
    main->addWidget(StatusBar1);

    // Load comes last because it fills widgets built above.
    Load();
}

// Picks the record the mode edits: in Change, the stored measurement from the database; in
// Current, the shared current one; in Add, an empty record. A lookup that throws counts as not
// found. The record is left empty and the status line says it cannot be saved.
void TMemnu::Load() {
    MeasurementRecord source;
    const double now = OleNow();
    if (mode_ == ManualEntryMode::Change) {
        std::optional<StoredMeasurement> m;
        try {
            if (records_)
                m = records_->FindMeasurement(source_.mkey);
        } catch (const std::exception&) {
        }
        if (m)
            source = m->ToRecord();
        else
            status_ = QStringLiteral("找不到要修改的測量資料，無法儲存修改。");
    } else if (mode_ == ManualEntryMode::Current) {
        source = state_.current;
    }
    if (mode_ == ManualEntryMode::Add)
        source = MeasurementRecord{};
    const ManualPickers p = ManualPickersFor(mode_, source.MeDate, now);
    // ManualPickersFor decides from the mode and the record's date what the pickers show and
    // whether they are ticked and enabled; now is the fallback time.
    ShowPickers(p.shown, p.ticked, p.enabled);
    QStringList lines;
    for (const std::string& l : source.Memo)
        lines << Q(l);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
    SetHighVoltage(source.HighVoltage);
    sheet_ = ManualSheet(source.Values, state_.tables);
    ShowSheet();
    StatusBar1->setText(status_);
    Grid->setFocus();
    Grid->SetCurrentCell(CellOfPosition(1));
    // Taken after every box is filled, so reject compares against what the user actually saw.
    opened_ = Inputs();
}

void TMemnu::ShowPickers(double shown, bool ticked, bool enabled) {
    const QDateTime at = ToQDateTime(shown);
    DatePicker->setDate(at.date());
    TimePicker->setTime(at.time());
    DateTick->setChecked(ticked);
    DatePicker->setEnabled(enabled);
    TimePicker->setEnabled(enabled);
}

// Writes every point's text from sheet_ to the grid. The Clear button is refreshed here because
// the set of filled cells may have changed.
void TMemnu::ShowSheet() {
    for (int pos = 1; pos <= kPointCount; ++pos)
        Grid->SetCell(CellOfPosition(pos), Q(sheet_.Text(pos)));
    UpdateClearButton();
}

void TMemnu::UpdateClearButton() {
    ClearButton->setEnabled(sheet_.AnyValue());
}

// sheet_ parses the typed text. The cell is always rewritten with the sheet's text for that point,
// so rejected input is replaced in the grid. On an invalid entry the status line shows the reason,
// and the Clear button is left as it was.
void TMemnu::CellCommitted(GridCell cell, const QString& text) {
    const int position = PositionOfCell(cell);
    const ManualCell c = sheet_.Type(position, text.toStdString());
    Grid->SetCell(cell, Q(sheet_.Text(position)));
    if (!c.valid) {
        StatusBar1->setText(Q(c.message));
        return;
    }
    StatusBar1->setText(status_);
    UpdateClearButton();
}

void TMemnu::NormaliseAll() {
    // Commits the cell still being edited, so its text reaches sheet_ through CellCommitted before
    // Save reads the values.
    Grid->CommitEditor();
}

void TMemnu::SetHighVoltage(bool high) {
    high_ = high;
    VoltageItem[0]->setChecked(!high);
    VoltageItem[1]->setChecked(high);
    VoltageButton->setText(Q(kVoltageCaptions[high ? 1 : 0]).trimmed());
}

// Clears only after the user agrees. It empties the values, sets standard voltage and moves the
// pickers to now, ticked and enabled. The memo is kept.
void TMemnu::ClearValues() {
    if (!ShowMsg(this, MsgType::Ask, Q(kManualClearQuestion)))
        return;
    sheet_.Clear();
    ShowSheet();
    Grid->SetCurrentCell(CellOfPosition(1));
    Grid->setFocus();
    SetHighVoltage(false);
    ShowPickers(OleNow(), true, true);
}

// Returns true only when the Change or Add call reports success. A false result means the
// measurement or the subject was not found. Refusals and write errors each get their own message,
// and every failure leaves the dialog open.
bool TMemnu::StoreInDatabase(const MeasurementRecord& record) {
    if (!records_) {
        ShowMsg(this, MsgType::InformCaution, QStringLiteral("資料庫沒有開啟，數據無法儲存。"));
        return false;
    }
    try {
        if (mode_ == ManualEntryMode::Change && records_->ChangeMeasurement(source_.mkey, record))
            return true;
        if (mode_ == ManualEntryMode::Add && records_->AddMeasurementByHand(source_.custNo, record))
            return true;
        ShowMsg(this, MsgType::InformCaution,
                mode_ == ManualEntryMode::Change ? QStringLiteral("找不到要修改的測量資料，數據沒有儲存。")
                                                 : QStringLiteral("找不到這位受測者，數據沒有儲存。"));
    } catch (const EntryRefused& e) {
        ShowMsg(this, MsgType::InformCaution, QString::fromUtf8(e.what()) + QStringLiteral("數據沒有儲存。"));
    } catch (const std::exception& e) {
        ShowMsg(this, MsgType::InformCaution,
                QString::fromUtf8(WriteFailureText(
                    e, "資料庫寫入失敗，數據沒有儲存。請確認資料庫檔案可以寫入後再試一次。")));
    }
    return false;
}

// The user-editable state as one comparable value, used both for the opening snapshot and for the
// check on close.
ManualInputs TMemnu::Inputs() const {
    return {sheet_.Values(),
            high_,
            DateTick->isChecked(),
            DayOf(DatePicker->date()),
            TimeOf(TimePicker->time()),
            Memo->toPlainText().toStdString()};
}

void TMemnu::reject() {
    // Closes at once when nothing differs from the snapshot. Otherwise it closes only if the user
    // agrees to discard.
    if (Inputs() != opened_ && !AskDiscardTyped(this))
        return;
    QDialog::reject();
}

// Builds the record to store. In Current mode it starts from the shared record, so fields this
// dialog does not show are kept. The other modes start from an empty record.
void TMemnu::Save() {
    NormaliseAll();
    MeasurementRecord record = mode_ == ManualEntryMode::Current ? state_.current : MeasurementRecord{};
    record.Values = sheet_.Values();
    record.HighVoltage = high_;
    record.MeDate =
        ManualDateTime(DateTick->isChecked(), DayOf(DatePicker->date()), TimeOf(TimePicker->time()));
    record.Memo.clear();
    const QStringList lines = Memo->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text gives one empty line, so an empty memo is stored as no lines at all.
    if (!Memo->toPlainText().isEmpty())
        for (const QString& l : lines)
            record.Memo.push_back(l.toStdString());
    if (mode_ == ManualEntryMode::Current) {
        // The current measurement is compensated and replaced in shared state without touching the
        // database; the other modes stop here when the write fails.
        record.Compensate(state_.tables);
        state_.current = record;
    } else if (!StoreInDatabase(record)) {
        return;
    }
    // Only a successful save reaches this point: shared state is told of new data, and Saved()
    // reports true.
    state_.NewMeasurementData();
    saved_ = true;
    accept();
}

} // namespace oruk::gui
