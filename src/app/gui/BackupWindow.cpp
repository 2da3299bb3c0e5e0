/*
 * Lists the main database's backups in a four-column table and lets the operator make a backup now
 * or restore the selected one after confirming. Reload refills the table from ListBackups and
 * decides again which buttons are enabled. Every backup and restore reloads before its result
 * message is shown. When the records are on a server the list stays empty and both actions are
 * disabled. restored_ turns true on the first successful restore and stays true for Restored to
 * report.
 */
#include "app/gui/BackupWindow.h"

#include "widgets/MeMsag.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

// The accessible name drops the leading and trailing blanks that pad some captions.
QPushButton* MakeButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(caption.trimmed());
    return b;
}

// Cells are selectable and enabled but never editable, and are left aligned unless an alignment is
// given.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

TMeBackup::TMeBackup(std::filesystem::path mainFile, BackupSettings settings, bool onServer, QWidget* parent)
    : QDialog(parent), mainFile_(std::move(mainFile)), settings_(std::move(settings)), onServer_(onServer) {
    setObjectName(QStringLiteral("MeBackup"));
    setWindowTitle(QStringLiteral("資料庫備份與還原"));

    FolderLabel = new QLabel(this);
    FolderLabel->setObjectName(QStringLiteral("FolderLabel"));
    FolderLabel->setWordWrap(true);
    FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    BackupList = new QTableWidget(0, 4, this);
    BackupList->setObjectName(QStringLiteral("BackupList"));
    BackupList->setAccessibleName(QStringLiteral("備份清單"));
    BackupList->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("受測者"),
                                           QStringLiteral("檢測資料"), QStringLiteral("備份原因")});
    BackupList->setSelectionBehavior(QAbstractItemView::SelectRows);
    BackupList->setSelectionMode(QAbstractItemView::SingleSelection);
    BackupList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BackupList->verticalHeader()->hide();
    BackupList->horizontalHeader()->setStretchLastSection(true);
    BackupList->setColumnWidth(0, 170);

    BackupButton = MakeButton(QStringLiteral("立即備份"), QStringLiteral("BackupButton"), this);
    RestoreButton = MakeButton(QStringLiteral("還原選取的備份"), QStringLiteral("RestoreButton"), this);
    LeaveButton = MakeButton(QStringLiteral("離  開"), QStringLiteral("LeaveButton"), this);
    connect(BackupButton, &QPushButton::clicked, this, &TMeBackup::BackupNow);
    connect(RestoreButton, &QPushButton::clicked, this, &TMeBackup::RestoreChosen);
    connect(LeaveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(BackupList, &QTableWidget::itemSelectionChanged, this, &TMeBackup::FollowChoice);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BackupButton);
    buttons->addWidget(RestoreButton);
    buttons->addStretch();
    buttons->addWidget(LeaveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FolderLabel);
    layout->addWidget(BackupList, 1);
    layout->addLayout(buttons);
    resize(620, 420);
    Reload();
}

void TMeBackup::Reload() {
    if (onServer_) {
        FolderLabel->setText(QString::fromUtf8(kServerKeepsRecords));
        entries_.clear();
    } else {
        FolderLabel->setText(QStringLiteral("備份資料夾：") +
                             QString::fromStdString(settings_.folder.string()));
        entries_ = ListBackups(settings_.folder);
    }
    // The row count is set before filling, so surplus rows from a longer earlier list are removed.
    BackupList->setRowCount(static_cast<int>(entries_.size()));
    for (int r = 0; r < static_cast<int>(entries_.size()); ++r) {
        const BackupEntry& e = entries_[static_cast<std::size_t>(r)];
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        BackupList->setItem(r, 0, Cell(e.made.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        BackupList->setItem(
            r, 1, Cell(e.subjects < 0 ? QStringLiteral("無法讀取") : QString::number(e.subjects), right));
        BackupList->setItem(r, 2,
                            Cell(e.measurements < 0 ? QString() : QString::number(e.measurements), right));
        BackupList->setItem(r, 3, Cell(QString::fromStdString(BackupReasonText(e.reason))));
    }
    BackupButton->setEnabled(!onServer_);
    // This is evaluated again because the row count just changed, and the earlier current row may
    // now lie past the end.
    FollowChoice();
}

void TMeBackup::FollowChoice() {
    const int row = BackupList->currentRow();
    // currentRow can stay set after the selection is cleared, so a non-empty selection is also
    // required. The range check keeps the row inside entries_.
    RestoreButton->setEnabled(!onServer_ && row >= 0 && row < static_cast<int>(entries_.size()) &&
                              !BackupList->selectedItems().isEmpty());
}

void TMeBackup::BackupNow() {
    const BackupOutcome made =
        MakeBackup(mainFile_, settings_, BackupReason::ByRequest, QDateTime::currentDateTime());
    // The list is reloaded before the message, so it already includes the new backup while the
    // operator reads the outcome.
    Reload();
    ShowMsg(this, made.ok ? MsgType::InformImportant : MsgType::InformCaution,
            QString::fromStdString(made.message));
}

void TMeBackup::RestoreChosen() {
    const int row = BackupList->currentRow();
    if (row < 0 || row >= static_cast<int>(entries_.size()))
        return;
    const BackupEntry chosen = entries_[static_cast<std::size_t>(row)];
    // Nothing is restored unless the operator confirms the question built from the chosen entry.
    if (!ShowMsg(this, MsgType::AskImportant, QString::fromStdString(RestoreQuestion(chosen))))
        return;
    const RestoreOutcome outcome =
        RestoreBackup(chosen.file, mainFile_, settings_, QDateTime::currentDateTime());
    // Once set, restored_ stays true: a later failed restore does not clear an earlier success.
    restored_ = restored_ || outcome.ok;
    Reload();
    ShowMsg(this, outcome.ok ? MsgType::InformImportant : MsgType::InformCaution,
            QString::fromStdString(outcome.message));
}

} // namespace oruk::gui
