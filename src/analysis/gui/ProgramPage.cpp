/*
 * Builds and runs the expert-program page: a list of the session's matched programs on the left,
 * and for the chosen one its read-only description, its picture with a Scale/Fit label, and four
 * launch buttons. Fill loads the list from session_.ExpertMatches and selects the first row. The
 * list's currentRowChanged signal then runs ExpertChosen, which asks the session for the Program
 * at that row and either shows it or, on null, blanks every part. The launch buttons pass their
 * key number 1–4 to the session and report any outcome it returns. The description's selection
 * decides whether 貼上 is enabled, and Paste emits pasteRequested with the selected text.
 */
#include "analysis/gui/ProgramPage.h"

#include "analysis/gui/AnalysisControls.h"
#include "analysis/gui/AnalysisSession.h"
#include "records/Records.h"
#include "widgets/LaunchReport.h"
#include "widgets/PictureBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace oruk::gui {

ProgramPage::ProgramPage(AnalysisSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    ExpertList = MakeList(this, QStringLiteral("療程項目"));
    ProgramText = new QPlainTextEdit(this);
    ProgramText->setReadOnly(true);
    ProgramText->setAccessibleName(QStringLiteral("療程說明"));
    // Every change of selection in the description re-checks whether 貼上 can be enabled.
    connect(ProgramText, &QPlainTextEdit::selectionChanged, this, &ProgramPage::UpdatePasteButton);
    ProgramPicture = new PictureBox(this);
    ProgramPicture->setMinimumSize(260, 200);
    ScaleLabel = new QLabel(this);
    PictureChoice = new QComboBox(this);
    PictureChoice->addItems({QStringLiteral("圖片 1"), QStringLiteral("圖片 2"), QStringLiteral("圖片 3")});
    PictureChoice->setAccessibleName(QStringLiteral("療程圖片"));

    auto* launchRow = new QHBoxLayout;
    // Buttons are numbered 1 to 4, the key number the session and the Program expect, and stored
    // at index n - 1. Each starts disabled until a chosen program enables its key.
    for (int n = 1; n <= 4; ++n) {
        LaunchButton[n - 1] = new QPushButton(QIcon(QStringLiteral(":/icons/userfunc.svg")),
                                              QStringLiteral("功能 %1").arg(n), this);
        LaunchButton[n - 1]->setAccessibleName(LaunchButton[n - 1]->text());
        LaunchButton[n - 1]->setEnabled(false);
        launchRow->addWidget(LaunchButton[n - 1]);
        connect(LaunchButton[n - 1], &QPushButton::clicked, this, [this, n] {
            // LaunchExpertKey returns an optional outcome. Only when it holds a value is the
            // problem shown to the user; an empty result shows nothing.
            if (const auto outcome = session_.LaunchExpertKey(n))
                TellLaunchProblem(this, *outcome);
        });
    }
    launchRow->addStretch();
    auto* selectRow = new QHBoxLayout;
    selectRow->addStretch();
    SelectAllButton =
        new QPushButton(QIcon(QStringLiteral(":/icons/select-all.svg")), QStringLiteral("全選"), this);
    PasteButton = new QPushButton(QIcon(QStringLiteral(":/icons/paste.svg")), QStringLiteral("貼上"), this);
    PasteButton->setToolTip(QStringLiteral("將選取的資料貼入處置記錄"));
    PasteButton->setEnabled(false);
    SelectAllButton->setAccessibleName(QStringLiteral("全選"));
    PasteButton->setAccessibleName(QStringLiteral("貼上"));
    selectRow->addWidget(SelectAllButton);
    selectRow->addWidget(PasteButton);
    // After selecting all, the paste button is re-checked, so it is enabled when the description
    // holds any text.
    connect(SelectAllButton, &QPushButton::clicked, this, [this] {
        ProgramText->selectAll();
        UpdatePasteButton();
    });
    connect(PasteButton, &QPushButton::clicked, this, &ProgramPage::Paste);

    auto* listBox = new QGroupBox(QStringLiteral("療程項目"), this);
    auto* ll = new QVBoxLayout(listBox);
    ll->addWidget(ExpertList);
    listBox->setFixedWidth(230);
    auto* textBox = new QGroupBox(QStringLiteral("療程說明"), this);
    auto* tl = new QVBoxLayout(textBox);
    tl->addWidget(ProgramText);
    tl->addLayout(selectRow);
    auto* pictureBox = new QGroupBox(QStringLiteral("療程圖片"), this);
    auto* pl = new QVBoxLayout(pictureBox);
    auto* pictureTop = new QHBoxLayout;
    pictureTop->addWidget(PictureChoice);
    pictureTop->addStretch();
    pictureTop->addWidget(ScaleLabel);
    pl->addLayout(pictureTop);
    pl->addWidget(ProgramPicture, 1);
    auto* right = new QHBoxLayout;
    right->addWidget(textBox, 1);
    right->addWidget(pictureBox, 1);
    auto* column = new QVBoxLayout;
    column->addLayout(right, 1);
    column->addLayout(launchRow);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(listBox);
    layout->addLayout(column, 1);
    // This is connected last, after every widget exists, so a row change reaches ExpertChosen only
    // once the page is fully built.
    connect(ExpertList, &QListWidget::currentRowChanged, this, &ProgramPage::ExpertChosen);
}

void ProgramPage::Fill() {
    ExpertList->clear(); // selects nothing: the description is cleared
    // Each match adds one row with its trimmed ProName, so list row i names the session's match i.
    // That is the index ExpertChosen later passes to ChooseExpert.
    const auto& matches = session_.ExpertMatches();
    for (const auto& m : matches)
        ExpertList->addItem(Q(TrimText(m.ProName)));
    // With matches, selecting row 0 signals currentRowChanged and so runs ExpertChosen(0). With
    // none, ExpertChosen(-1) is called directly, so the page is blanked whatever the list
    // signalled.
    if (!matches.empty())
        ExpertList->setCurrentRow(0);
    else
        ExpertChosen(-1);
}

void ProgramPage::ExpertChosen(int row) {
    // row is -1 when nothing is selected. A null Program blanks the page: the text, the picture
    // (which is also hidden) and the scale label are cleared, and all four launch buttons are
    // disabled with their tool tips removed.
    const Program* p = session_.ChooseExpert(row);
    if (!p) {
        ProgramText->clear();
        ProgramPicture->SetPicture({});
        ProgramPicture->hide();
        ScaleLabel->clear();
        for (QPushButton* b : LaunchButton) {
            b->setEnabled(false);
            b->setToolTip(QString());
        }
        return;
    }
    // ProScal sets the picture's own-size mode and also picks the label: nonzero shows "Scale",
    // zero shows "Fit". An empty ProPict hides the picture box.
    ProgramText->setPlainText(Q(p->ProData));
    ProgramPicture->SetPicture(p->ProPict);
    ProgramPicture->SetOwnSize(p->ProScal);
    ProgramPicture->setVisible(!p->ProPict.empty());
    ScaleLabel->setText(p->ProScal ? QStringLiteral("Scale") : QStringLiteral("Fit"));
    // ProScrp is indexed by the key number 1–4, the same number FunctionKeyEnabled takes. Each
    // button's tool tip shows its key's entry.
    for (int n = 1; n <= 4; ++n) {
        LaunchButton[n - 1]->setEnabled(p->FunctionKeyEnabled(n));
        LaunchButton[n - 1]->setToolTip(Q(p->ProScrp[n]));
    }
}

void ProgramPage::Paste() {
    // The selection is read before the cursor is cleared, because clearing first would leave
    // nothing to paste. The selection is dropped even when it was empty.
    const QString text = SelectedText(ProgramText);
    QTextCursor c = ProgramText->textCursor();
    c.clearSelection();
    ProgramText->setTextCursor(c);
    if (text.isEmpty())
        return;
    // After emitting, the paste button is re-checked. Since the selection was cleared above, it
    // ends disabled.
    emit pasteRequested(text);
    UpdatePasteButton();
}

void ProgramPage::UpdatePasteButton() {
    // Enabled exactly when the description has a selection.
    PasteButton->setEnabled(ProgramText->textCursor().hasSelection());
}

} // namespace oruk::gui
