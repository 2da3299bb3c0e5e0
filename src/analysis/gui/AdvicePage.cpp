/*
 * Builds the advice pages and links them to the analysis session. Each AdvicePage has an item
 * list, read-only panes, optional checkable advice buttons, "全選" and "貼上"; "貼上" emits the selected
 * text. AdvicePages connects the three pages' lists and the reference-program list. Choosing an
 * item shows its texts through the session, and the other lists then follow. While code is
 * changing the selection, following_ is set, so the lists' own handlers do not react and the lists
 * do not recurse. A chosen reference program overwrites the panes and enables the advice buttons.
 * Choosing a finding drops the reference program again.
 */
#include "analysis/gui/AdvicePage.h"

#include "analysis/EvaluationTexts.h"
#include "analysis/gui/AnalysisControls.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

QGroupBox* Boxed(QWidget* parent, const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title, parent);
    auto* l = new QVBoxLayout(box);
    l->addWidget(content);
    return box;
}

} // namespace

// ---- one page ----------------------------------------------------------------------------------

AdvicePage::AdvicePage(const AdvicePageLayout& layout, QWidget* parent) : QWidget(parent) {
    List = MakeList(this, layout.listName);
    for (const auto& pane : layout.panes)
        Panes.push_back(MakePane(this, pane.name));
    auto* row = new QHBoxLayout;
    // The group exists only when there are buttons, and the loop below runs only in that case.
    // Button ids start at 1 and follow the layout's order.
    if (!layout.buttons.empty())
        ButtonGroup = new QButtonGroup(this);
    for (const auto& button : layout.buttons) {
        auto* b = MakeToolButton(this, QString::fromUtf8(button.caption), QString::fromUtf8(button.icon));
        // Checkable buttons in a QButtonGroup (exclusive by default) leave exactly one of a page's
        // buttons marked.
        b->setCheckable(true);
        ButtonGroup->addButton(b, static_cast<int>(Buttons.size()) + 1);
        row->addWidget(b);
        Buttons.push_back(b);
    }
    row->addStretch();
    SelectAllButton =
        new QPushButton(QIcon(QStringLiteral(":/icons/select-all.svg")), QStringLiteral("全選"), this);
    PasteButton = new QPushButton(QIcon(QStringLiteral(":/icons/paste.svg")), QStringLiteral("貼上"), this);
    PasteButton->setToolTip(QStringLiteral("將選取的資料貼入處置記錄"));
    SelectAllButton->setAccessibleName(QStringLiteral("全選"));
    PasteButton->setAccessibleName(QStringLiteral("貼上"));
    // The button stays disabled until a pane's selectionChanged lets UpdatePasteButton find a
    // selection.
    PasteButton->setEnabled(false);
    row->addWidget(SelectAllButton);
    row->addWidget(PasteButton);
    connect(SelectAllButton, &QPushButton::clicked, this, &AdvicePage::SelectAll);
    connect(PasteButton, &QPushButton::clicked, this, &AdvicePage::Paste);

    auto* panes = new QVBoxLayout;
    for (std::size_t i = 0; i < Panes.size(); ++i)
        panes->addWidget(Boxed(this, layout.panes[i].name, Panes[i]), layout.panes[i].stretch);
    panes->addLayout(row);
    auto* listBox = Boxed(this, layout.listTitle, List);
    // The reference-program list is the only other widget in the row, and it keeps this fixed
    // width.
    listBox->setFixedWidth(230);
    auto* pageLayout = new QHBoxLayout(this);
    pageLayout->addWidget(listBox);
    pageLayout->addLayout(panes, 1);
    for (QTextEdit* pane : Panes)
        connect(pane, &QTextEdit::selectionChanged, this, &AdvicePage::UpdatePasteButton);
}

void AdvicePage::HoldAside(QWidget* side) {
    // A widget that is already in this page's layout is left alone. Otherwise it is first taken
    // out of its previous page's layout, so that only one layout holds it.
    if (layout()->indexOf(side) >= 0)
        return;
    if (QWidget* was = side->parentWidget(); was && was->layout())
        was->layout()->removeWidget(side);
    layout()->addWidget(side);
}

void AdvicePage::SelectAll() {
    for (QTextEdit* pane : Panes)
        pane->selectAll();
    UpdatePasteButton();
}

void AdvicePage::Paste() {
    QStringList parts;
    for (QTextEdit* pane : Panes) {
        const QString text = SelectedText(pane);
        if (!text.isEmpty())
            parts << text;
        // Every pane's selection is cleared, even when that pane had nothing selected.
        QTextCursor c = pane->textCursor();
        c.clearSelection();
        pane->setTextCursor(c);
    }
    if (parts.isEmpty())
        return;
    // The selections of several panes are joined with a line break, in pane order.
    emit pasteRequested(parts.join(QLatin1Char('\n')));
    UpdatePasteButton();
}

void AdvicePage::UpdatePasteButton() {
    bool any = false;
    for (QTextEdit* pane : Panes)
        any = any || pane->textCursor().hasSelection();
    PasteButton->setEnabled(any);
}

// ---- the three pages and the reference programs -------------------------------------------------

AdvicePages::AdvicePages(AnalysisSession& session, AdvicePage* findings, AdvicePage* prescriptions,
                         AdvicePage* diet, QListWidget* referenceList, QObject* parent)
    : QObject(parent), session_(session), findings_(findings), prescriptions_(prescriptions), diet_(diet),
      referenceList_(referenceList) {
    // Each list reports the operator's choices through Chosen. Changes made while following_ is
    // set are ignored.
    for (AdviceList list : {AdviceList::Findings, AdviceList::Prescriptions, AdviceList::Diet})
        connect(PageOf(list)->List, &QListWidget::currentRowChanged, this, [this, list](int row) {
            if (!following_)
                Chosen(list, row);
        });
    connect(referenceList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!following_)
            ReferenceChosen(row);
    });
    // The advice buttons show the chosen reference program's texts: ProMed[1..3], ProHel[1..5].
    for (std::size_t i = 0; i < prescriptions_->Buttons.size(); ++i)
        connect(prescriptions_->Buttons[i], &QToolButton::clicked, this, [this, i] {
            // Button i shows ProMed[i + 1]. Without a chosen reference program, a click does
            // nothing.
            if (const Program* p = session_.Reference())
                prescriptions_->Panes[0]->setPlainText(Q(p->ProMed[static_cast<int>(i) + 1]));
        });
    for (std::size_t i = 0; i < diet_->Buttons.size(); ++i)
        connect(diet_->Buttons[i], &QToolButton::clicked, this, [this, i] {
            if (const Program* p = session_.Reference())
                diet_->Panes[0]->setPlainText(Q(p->ProHel[static_cast<int>(i) + 1]));
        });
}

AdvicePage* AdvicePages::PageOf(AdviceList list) const {
    switch (list) {
    case AdviceList::Findings:
        return findings_;
    case AdviceList::Prescriptions:
        return prescriptions_;
    case AdviceList::Diet:
        break;
    }
    return diet_;
}

void AdvicePages::ShowTexts(AdviceList list, int row) {
    const AdviceTexts texts = session_.TextsOf(list, row);
    const std::vector<QTextEdit*>& panes = PageOf(list)->Panes;
    // The first pane always gets the first text. Only a page with a second pane (findings) gets
    // the second text.
    panes[0]->setPlainText(Joined(texts.first));
    if (panes.size() > 1)
        panes[1]->setPlainText(Joined(texts.second));
}

void AdvicePages::Follow(AdviceList list, int row) {
    // The old flag is restored rather than cleared, so a Follow nested inside Chosen leaves
    // following_ set for the rest of Chosen.
    const bool was = following_;
    following_ = true;
    PageOf(list)->List->setCurrentRow(row);
    following_ = was;
    ShowTexts(list, row);
}

void AdvicePages::Fill() {
    // Clearing and refilling the lists emits currentRowChanged. With the flag set, Chosen does not
    // run on half-filled lists.
    following_ = true;
    for (AdviceList list : {AdviceList::Findings, AdviceList::Prescriptions, AdviceList::Diet}) {
        AdvicePage* page = PageOf(list);
        page->List->clear();
        for (const auto& item : session_.Items(list))
            page->List->addItem(Q(item.Item));
        for (QTextEdit* pane : page->Panes)
            pane->clear();
    }
    following_ = false;
    // The first item of each list with its texts; the lists do not follow each other here.
    for (AdviceList list : {AdviceList::Prescriptions, AdviceList::Diet})
        if (!session_.Items(list).empty())
            Follow(list, 0);
    // The findings list is selected quietly, then handed to Chosen. Chosen also clears the
    // reference program and may move the other two lists through FollowFromFinding.
    if (!session_.Items(AdviceList::Findings).empty()) {
        following_ = true;
        findings_->List->setCurrentRow(0);
        following_ = false;
        Chosen(AdviceList::Findings, 0);
    }
    // After filling, no reference program is chosen, so the advice buttons are off.
    SetButtonsEnabled(false);
}

void AdvicePages::Chosen(AdviceList list, int row) {
    // Rows outside the list are ignored, including the -1 a list reports when it is cleared.
    if (row < 0 || row >= static_cast<int>(session_.Items(list).size()))
        return;
    ShowTexts(list, row);
    following_ = true;
    if (list == AdviceList::Findings) {
        // A finding takes the place of a reference program; a meridian finding leads the others.
        SetButtonsEnabled(false);
        // Done while following_ is set, so clearing the reference list does not reach
        // ReferenceChosen.
        referenceList_->setCurrentRow(-1);
        session_.ClearReference();
        for (AdviceList other : {AdviceList::Diet, AdviceList::Prescriptions})
            if (auto p = FollowFromFinding(row, PageOf(other)->List->count()))
                Follow(other, *p);
    } else {
        const AdviceList other = list == AdviceList::Diet ? AdviceList::Prescriptions : AdviceList::Diet;
        // Diet and prescriptions follow each other at the same row, but only when the other list
        // is long enough. For example, diet row 4 with three prescriptions leaves the
        // prescriptions list where it was.
        if (row < PageOf(other)->List->count())
            Follow(other, row);
        if (auto f = FollowToFinding(row, findings_->List->count()))
            Follow(AdviceList::Findings, *f);
    }
    following_ = false;
}

void AdvicePages::FillReferences() {
    following_ = true;
    referenceList_->clear();
    for (const auto& m : session_.ReferenceMatches())
        referenceList_->addItem(Q(m.ProName));
    // Refilling the list leaves no reference program chosen in the session either.
    session_.ClearReference();
    following_ = false;
}

void AdvicePages::ReferenceChosen(int row) {
    const Program* p = session_.ChooseReference(row);
    // A null program (row -1, an unusable library or a failed lookup) only turns the buttons off;
    // the panes keep their texts.
    if (!p) {
        SetButtonsEnabled(false);
        return;
    }
    // The program's texts replace the first pane of all three pages. The first advice buttons are
    // checked to match ProMed[1] and ProHel[1].
    findings_->Panes[0]->setPlainText(Q(p->ProData));
    prescriptions_->Panes[0]->setPlainText(Q(p->ProMed[1]));
    diet_->Panes[0]->setPlainText(Q(p->ProHel[1]));
    SetButtonsEnabled(true);
    prescriptions_->Buttons[0]->setChecked(true);
    diet_->Buttons[0]->setChecked(true);
}

void AdvicePages::SetButtonsEnabled(bool on) {
    for (AdvicePage* page : {prescriptions_, diet_})
        for (QToolButton* b : page->Buttons)
            b->setEnabled(on);
}

void AdvicePages::PageShown(int page) {
    // The list sits inside the page it serves, so the pages take no width beyond the widest one.
    QWidget* box = referenceList_->parentWidget();
    if (page == 3)
        findings_->HoldAside(box);
    else if (page == 4)
        prescriptions_->HoldAside(box);
    else if (page == 5)
        diet_->HoldAside(box);
    // The box is visible only on pages 3 to 5.
    box->setVisible(page >= 3 && page <= 5);
    // The advice buttons come back on only when a reference program is chosen and the list still
    // has a current row.
    SetButtonsEnabled(session_.Reference() && referenceList_->currentRow() >= 0);
}

} // namespace oruk::gui
