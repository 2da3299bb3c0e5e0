/*
 * Builds the condition editor's four group boxes (states with the body-energy range, twelve
 * meridians, five elements, age and sex) and moves a Condition between them and ConditionBoxes.
 * Boxes() reads every widget into ConditionBoxes, ShowCondition decodes a condition's masks back
 * onto them, and WriteValues copies the three numbers the masks do not hold. Ticks, the range box
 * and the age edits all lead to ApplyStates, which asks BoxStates which dependent controls may be
 * used, while SetEditable switches the panels as a whole. Item, First and Second are indexed 1..22
 * by encoding position, with no Second box at positions 3 and 5.
 */
#include "programs/gui/ConditionPanels.h"

#include "programs/ProgramEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace oruk::gui {

namespace {

// Positions 1..22 of the encoding, as the boxes are captioned.
const char* const kItemCaptions[23] = {"",         "體能狀態", "精神狀態", "肌骨系統", "新陳代謝", "自律神經",
                                       "肺    經", "大腸經",   "心包經",   "三焦經",   "心    經", "小腸經",
                                       "脾    經", "胃    經", "肝    經", "膽    經", "腎    經", "膀胱經",
                                       "      木", "      火", "      土", "      金", "      水"};

// The caption is also the accessible name; the object name lets each box be found by position,
// such as "First7".
QCheckBox* Box(QWidget* parent, const QString& caption, const QString& name) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    return b;
}

} // namespace

EnergyEdit::EnergyEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setRange(0, 999.99);
    setDecimals(2);
    setSingleStep(1);
}

// The arrows move the value through StepArrow, with kEnergyMax as the limit, instead of the spin
// box's own single step.
void EnergyEdit::stepBy(int steps) {
    setValue(StepArrow(value(), steps, kEnergyMax));
}

AgeEdit::AgeEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(0, kAgeMax);
}

// stepped is emitted only here, after an arrow or key step, and never from setValue. That is why
// setting one age edit from the other's handler does not start a loop of updates.
void AgeEdit::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    emit stepped(value());
}

// Index 0 is an empty caption; positions must be 0..22.
QString ConditionPanels::ItemCaption(int position) {
    return QString::fromUtf8(kItemCaptions[position]);
}

ConditionPanels::ConditionPanels(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConditionPanels"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(BuildStatePanel(), 3);
    row->addWidget(BuildMeridianPanel(), 4);
    row->addWidget(BuildElementPanel(), 2);
    row->addWidget(BuildAgePanel(), 2);
    // Narrow side margins inside the four boxes: the row then fits a laptop's width.
    for (int i = 0; i < row->count(); ++i) {
        QLayout* inner = row->itemAt(i)->widget()->layout();
        QMargins m = inner->contentsMargins();
        m.setLeft(5);
        m.setRight(5);
        inner->setContentsMargins(m);
    }

    // Second is null at positions 3 and 5, so those boxes are skipped.
    for (int p = 1; p <= 22; ++p)
        for (QCheckBox* b : {Item[p], First[p], Second[p]})
            if (b)
                connect(b, &QCheckBox::toggled, this, [this] { ApplyStates(); });
    // clicked fires only for the user's own clicks, not for setChecked. ShowCondition can
    // therefore restore a stored choice without TickRange overwriting it.
    connect(Range, &QCheckBox::clicked, this, [this](bool on) {
        RangeList->setCurrentIndex(TickRange(Boxes(), on).RangeChoice);
        ApplyStates();
    });
    for (QCheckBox* b : {AgeAtLeast, AgeAtMost, SexCondition})
        connect(b, &QCheckBox::toggled, this, [this] { ApplyStates(); });
    // The arrows (and a finished typing) keep the upper age at or above the lower one.
    auto lowerMoved = [this] {
        // For example, raising the lower age to 50 while the upper age is 40 moves the upper one
        // to whatever MoveLowerAge returns as High.
        AgeHigh->setValue(MoveLowerAge({AgeLow->value(), AgeHigh->value()}, AgeLow->value()).High);
    };
    auto upperMoved = [this] {
        AgeLow->setValue(MoveUpperAge({AgeLow->value(), AgeHigh->value()}, AgeHigh->value()).Low);
    };
    connect(AgeLow, &AgeEdit::stepped, this, lowerMoved);
    connect(AgeLow, &QSpinBox::editingFinished, this, lowerMoved);
    connect(AgeHigh, &AgeEdit::stepped, this, upperMoved);
    connect(AgeHigh, &QSpinBox::editingFinished, this, upperMoved);
    // The panels start read-only. This call also runs ApplyStates once every widget it touches
    // exists.
    SetEditable(false);
}

// Options get their own captions; the item's caption goes only in the accessible description,
// which the loop below sets.
void ConditionPanels::AddItemRow(QWidget* parent, QGridLayout* grid, int row, int position, const char* first,
                                 const char* second) {
    const QString n = QString::number(position);
    Item[position] = Box(parent, ItemCaption(position), QStringLiteral("Item") + n);
    First[position] = Box(parent, QString::fromUtf8(first), QStringLiteral("First") + n);
    grid->addWidget(Item[position], row, 0);
    grid->addWidget(First[position], row, 1);
    if (second) {
        Second[position] = Box(parent, QString::fromUtf8(second), QStringLiteral("Second") + n);
        grid->addWidget(Second[position], row, 2);
    }
    // Each option tells assistive tools which item it belongs to.
    for (QCheckBox* b : {First[position], Second[position]})
        if (b)
            b->setAccessibleDescription(ItemCaption(position).trimmed());
}

QWidget* ConditionPanels::BuildStatePanel() {
    auto* g = new QGroupBox(QStringLiteral("體能精神狀態條件"), this);
    g->setObjectName(QStringLiteral("StatePanel"));
    Panel[0] = g;
    auto* grid = new QGridLayout(g);
    grid->setHorizontalSpacing(8);
    // Item 2 goes on row 2, leaving row 1 under the physical state free for the range controls
    // added below.
    AddItemRow(g, grid, 0, 1, "虛弱", "亢奮");
    AddItemRow(g, grid, 2, 2, "衰弱", "亢奮");
    AddItemRow(g, grid, 3, 3, "異常", nullptr);
    AddItemRow(g, grid, 4, 4, "減弱", "增強");
    AddItemRow(g, grid, 5, 5, "異常", nullptr);
    // The body energy compared with a value, under the physical state.
    auto* range = new QHBoxLayout;
    Range = Box(g, QStringLiteral("範圍"), QStringLiteral("Range"));
    RangeList = new QComboBox(g);
    RangeList->setObjectName(QStringLiteral("RangeList"));
    RangeList->addItems({QStringLiteral("等於 ="), QStringLiteral("大於 >"), QStringLiteral("小於 <")});
    // -1 shows no choice, the same "none chosen" value that RangeChoice carries.
    RangeList->setCurrentIndex(-1);
    RangeList->setAccessibleName(QStringLiteral("範圍"));
    Energy = new EnergyEdit(g);
    Energy->setObjectName(QStringLiteral("Energy"));
    Energy->setAccessibleName(QStringLiteral("體能狀態"));
    range->addWidget(Range);
    range->addWidget(RangeList);
    range->addWidget(Energy);
    range->addStretch();
    grid->addLayout(range, 1, 1, 1, 3);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);
    return g;
}

QWidget* ConditionPanels::BuildMeridianPanel() {
    auto* g = new QGroupBox(QStringLiteral("個別經絡條件"), this);
    g->setObjectName(QStringLiteral("MeridianPanel"));
    Panel[1] = g;
    auto* blocks = new QHBoxLayout(g);
    blocks->setSpacing(10);
    for (int block = 0; block < 2; ++block) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(4);
        for (int i = 0; i < 6; ++i)
            AddItemRow(g, grid, i, 6 + block * 6 + i, "虛證", "實證");
        grid->setRowStretch(6, 1);
        blocks->addLayout(grid);
    }
    return g;
}

QWidget* ConditionPanels::BuildElementPanel() {
    auto* g = new QGroupBox(QStringLiteral("五行條件"), this);
    g->setObjectName(QStringLiteral("ElementPanel"));
    Panel[2] = g;
    auto* grid = new QGridLayout(g);
    grid->setHorizontalSpacing(6);
    for (int i = 0; i < 5; ++i)
        AddItemRow(g, grid, i, 18 + i, "虛證", "實證");
    grid->setRowStretch(5, 1);
    return g;
}

QWidget* ConditionPanels::BuildAgePanel() {
    auto* g = new QGroupBox(QStringLiteral("年齡條件"), this);
    g->setObjectName(QStringLiteral("AgePanel"));
    Panel[3] = g;
    auto* grid = new QGridLayout(g);
    auto age = [&](int row, const QString& caption, const QString& name, QCheckBox*& box, AgeEdit*& edit) {
        box = Box(g, caption, name);
        edit = new AgeEdit(g);
        edit->setObjectName(name + QStringLiteral("Edit"));
        edit->setAccessibleName(caption);
        grid->addWidget(box, row, 0);
        grid->addWidget(edit, row, 1);
    };
    age(0, QStringLiteral("大於等於"), QStringLiteral("AgeAtLeast"), AgeAtLeast, AgeLow);
    age(1, QStringLiteral("小於等於"), QStringLiteral("AgeAtMost"), AgeAtMost, AgeHigh);
    SexCondition = Box(g, QStringLiteral("性別條件"), QStringLiteral("SexCondition"));
    Male = new QRadioButton(QStringLiteral("男性"), g);
    Male->setObjectName(QStringLiteral("Male"));
    Female = new QRadioButton(QStringLiteral("女性"), g);
    Female->setObjectName(QStringLiteral("Female"));
    // The button group makes the two choices exclusive; male is the default when no sex condition
    // is set.
    Male->setChecked(true);
    auto* sexes = new QButtonGroup(g);
    sexes->addButton(Male);
    sexes->addButton(Female);
    grid->addWidget(SexCondition, 2, 0, 1, 2);
    auto* choice = new QHBoxLayout;
    choice->addSpacing(20);
    choice->addWidget(Male);
    choice->addWidget(Female);
    choice->addStretch();
    grid->addLayout(choice, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    return g;
}

// Every widget is read whether or not it is enabled; absent Second boxes read as false.
ConditionBoxes ConditionPanels::Boxes() const {
    ConditionBoxes b;
    for (int p = 1; p <= 22; ++p) {
        b.Item[p] = Item[p]->isChecked();
        b.First[p] = First[p]->isChecked();
        b.Second[p] = Second[p] && Second[p]->isChecked();
    }
    b.Range = Range->isChecked();
    b.RangeChoice = RangeList->currentIndex();
    b.AgeAtLeast = AgeAtLeast->isChecked();
    b.AgeAtMost = AgeAtMost->isChecked();
    b.SexCondition = SexCondition->isChecked();
    b.Female = Female->isChecked();
    return b;
}

// These three numbers live in their own columns, outside the masks that Boxes() feeds.
void ConditionPanels::WriteValues(Condition& c) const {
    c.ProEng = Energy->value();
    c.ProAGL = AgeLow->value();
    c.ProAGH = AgeHigh->value();
}

// Each setChecked can fire toggled and run ApplyStates part way. The final ApplyStates call sets
// the states from the finished picture.
void ConditionPanels::ShowCondition(const Condition& c) {
    const ConditionBoxes b = DecodeConditionMasks(c.ProCond, c.ProAnd);
    for (int p = 1; p <= 22; ++p) {
        Item[p]->setChecked(b.Item[p]);
        First[p]->setChecked(b.First[p]);
        if (Second[p])
            Second[p]->setChecked(b.Second[p]);
    }
    Range->setChecked(b.Range);
    // The stored range choice is shown only when the range box is ticked.
    RangeList->setCurrentIndex(b.Range ? b.RangeChoice : -1);
    AgeAtLeast->setChecked(b.AgeAtLeast);
    AgeAtMost->setChecked(b.AgeAtMost);
    SexCondition->setChecked(b.SexCondition);
    (b.Female && b.SexCondition ? Female : Male)->setChecked(true);
    Energy->setValue(c.ProEng);
    AgeLow->setValue(ArrowPosition(c.ProAGL, kAgeMax));
    AgeHigh->setValue(ArrowPosition(c.ProAGH, kAgeMax));
    ApplyStates();
}

// Disabling a group box disables everything inside it. ApplyStates then narrows the enabled
// controls further inside editable panels.
void ConditionPanels::SetEditable(bool on) {
    for (QGroupBox* g : Panel)
        g->setEnabled(on);
    ApplyStates();
}

// Only the dependent controls change here: item 1's two options together, the range list, the
// energy value, both ages and both sex choices.
void ConditionPanels::ApplyStates() {
    const ConditionBoxStates s = BoxStates(Boxes());
    First[1]->setEnabled(s.WeakExcited);
    Second[1]->setEnabled(s.WeakExcited);
    RangeList->setEnabled(s.RangeList);
    Energy->setEnabled(s.Energy);
    AgeLow->setEnabled(s.AgeLow);
    AgeHigh->setEnabled(s.AgeHigh);
    Male->setEnabled(s.SexChoice);
    Female->setEnabled(s.SexChoice);
}

} // namespace oruk::gui
