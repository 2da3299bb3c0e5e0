/*
 * Builds the print-options panel. Report-section check boxes come from kSectionBoxes, and format
 * radio pairs from kChoices; each entry maps to a bool member of ReportOptions through a
 * pointer-to-member. SetOptions and Options walk those same tables in opposite directions. Widgets
 * are found again by caption in boxes_ and choices_. The header space is kept in millimetres in
 * headerSpaceMm_, and the spin-box position and text are derived from it for the chosen unit.
 * updating_ mutes the unit and spin-box slots while the code sets those widgets, and UpdateEnabled
 * disables options whose parent box is unticked.
 */
#include "analysis/gui/PrintOptionsPanel.h"

#include "analysis/AnalysisPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

namespace oruk::gui {

namespace {

// The caption both labels the check box and is its key in boxes_, and field is the ReportOptions
// member it reads and writes.
struct BoxField {
    const char* caption;
    bool ReportOptions::*field;
};

// In the order the report prints them.
constexpr BoxField kSectionBoxes[] = {
    {"報表抬頭", &ReportOptions::reportTitle},
    {"受測者資料", &ReportOptions::subjectData},
    {"經絡測量數據資料", &ReportOptions::measuredValues},
    {"補償後數據值", &ReportOptions::compensatedValues},
    {"經絡虛實分析圖-長條", &ReportOptions::barChart},
    {"經絡虛實分析圖-斜率曲線", &ReportOptions::slopeChart},
    {"經絡陰陽平衡圖(A)", &ReportOptions::yinYangChart},
    {"經絡氣血平衡圖(A)", &ReportOptions::qiBloodChart},
    {"能量組合指標分析圖  - E.C.I.", &ReportOptions::eciChart},
    {"良導絡分析圖", &ReportOptions::ryodorakuChart},
    {"自律神經平衡圖", &ReportOptions::autonomicChart},
    {"能量平衡分析圖", &ReportOptions::energyBalanceChart},
    {"五行分析圖 (整合)", &ReportOptions::fiveElementsChart},
    {"身體能量狀態分析", &ReportOptions::indexBlock},
    {"單經絡能量辨證", &ReportOptions::findings},
    {"良導絡辨證", &ReportOptions::ryodorakuFindings},
    {"處置記錄", &ReportOptions::treatmentRecord},
    {"醫方建議-經絡配穴", &ReportOptions::prescriptions},
    {"單方/複方建議", &ReportOptions::singleCompound},
    {"養生食療建議", &ReportOptions::diet},
    {"專家療程建議", &ReportOptions::expertPrograms},
};

// Sub-options indented under the box they depend on.
bool IsSubOption(const QString& caption) {
    // These are the three boxes that UpdateEnabled enables only while their parent box is ticked.
    return caption == QStringLiteral("補償後數據值") || caption == QStringLiteral("良導絡辨證") ||
           caption == QStringLiteral("單方/複方建議");
}

// whenOn is the radio checked when field is true. With onFirst false, for example for smallFont,
// "正常" stands left of "小型", and a true smallFont checks "小型".
struct ChoiceField {
    const char* whenOn;
    const char* whenOff;
    bool ReportOptions::*field;
    bool onFirst; // which caption stands first
};

constexpr ChoiceField kChoices[] = {
    {"詳細資料", "精簡資料", &ReportOptions::detailed, true},
    {"彩色", "單色", &ReportOptions::colour, true},
    {"小型", "正常", &ReportOptions::smallFont, false},
    {"完整", "簡易", &ReportOptions::subjectComplete, true},
    {"第一頁", "每一頁", &ReportOptions::headerFirstPageOnly, true},
};

// The last choice sits under the header-space box it belongs to.
constexpr const char* kChoiceTitles[] = {"列印資料", "列印模式", "列印字形大小", "受測者資料", ""};

} // namespace

// Box and Choice return null for an unknown caption, and the code below dereferences them
// directly. Every caption looked up must therefore be one this constructor registers, and captions
// must stay unique within each map.
PrintOptionsPanel::PrintOptionsPanel(QWidget* parent) : QWidget(parent) {
    auto* sections = new QGroupBox(QStringLiteral("列印資料選項"), this);
    auto* grid = new QGridLayout(sections);
    int row = 0, column = 0;
    for (const BoxField& b : kSectionBoxes) {
        const QString caption = QString::fromUtf8(b.caption);
        auto* box = new QCheckBox(caption, sections);
        box->setAccessibleName(caption);
        boxes_[caption] = box;
        if (IsSubOption(caption))
            box->setStyleSheet(QStringLiteral("QCheckBox { margin-left: 22px; }"));
        grid->addWidget(box, row, column);
        // Columns of 11 rows: the first 11 boxes fill column 0, and the twelfth, "能量平衡分析圖", starts
        // column 1 at row 0. The 21 boxes end at row 9 of column 1.
        if (++row == 11) {
            row = 0;
            ++column;
        }
        // Runs on every toggle, including during SetOptions, which calls UpdateEnabled once more
        // at its end.
        connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    }
    // The stretch on row 11, below the last box, keeps the boxes at the top of the group.
    grid->setRowStretch(11, 1);

    auto* formats = new QGroupBox(QStringLiteral("列印格式"), this);
    auto* formatGrid = new QGridLayout(formats);
    int formatRow = 0;
    auto* headerRow = new QHBoxLayout;
    for (std::size_t i = 0; i < std::size(kChoices); ++i) {
        const ChoiceField& c = kChoices[i];
        // Before the last choice, the header-space row goes in, so choices 0 to 3 take rows 0 to
        // 3, the header row takes row 4 and the first-page/every-page pair takes row 5 under it.
        if (i + 1 == std::size(kChoices))
            formatGrid->addLayout(headerRow, formatRow++, 0, 1, 3);
        const QString titleText = QString::fromUtf8(kChoiceTitles[i]);
        // The last choice has an empty title, so its label stays blank instead of showing a lone
        // colon.
        auto* title = new QLabel(titleText.isEmpty() ? QString() : titleText + QStringLiteral(":"), formats);
        // A QButtonGroup is exclusive by default, so each pair acts as one choice: checking one
        // radio unchecks the other.
        auto* group = new QButtonGroup(this);
        formatGrid->addWidget(title, formatRow, 0);
        int col = 1;
        for (const char* caption :
             c.onFirst ? std::array{c.whenOn, c.whenOff} : std::array{c.whenOff, c.whenOn}) {
            auto* radio = new QRadioButton(QString::fromUtf8(caption), formats);
            radio->setAccessibleName(radio->text());
            group->addButton(radio);
            choices_[radio->text()] = radio;
            formatGrid->addWidget(radio, formatRow, col++);
        }
        ++formatRow;
    }
    auto* headerBox = new QCheckBox(QStringLiteral("頁首空間"), formats);
    headerBox->setAccessibleName(headerBox->text());
    boxes_[headerBox->text()] = headerBox;
    connect(headerBox, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    HeaderSpaceText = new QLabel(formats);
    HeaderSpaceText->setFrameShape(QFrame::Panel);
    HeaderSpaceText->setFrameShadow(QFrame::Sunken);
    HeaderSpaceText->setMinimumWidth(44);
    HeaderSpaceText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    HeaderSpaceUpDown = new UpDown(formats);
    HeaderSpaceUpDown->setFixedWidth(22);
    HeaderSpaceUpDown->setAccessibleName(QStringLiteral("頁首空間"));
    HeaderSpaceUnit = new QComboBox(formats);
    HeaderSpaceUnit->addItems({QStringLiteral("公分"), QStringLiteral("英吋")});
    HeaderSpaceUnit->setAccessibleName(QStringLiteral("頁首空間單位"));
    headerRow->addWidget(headerBox);
    headerRow->addWidget(HeaderSpaceText);
    headerRow->addWidget(HeaderSpaceUpDown);
    headerRow->addWidget(HeaderSpaceUnit);
    headerRow->addStretch();
    // Switching unit keeps the stored millimetres and only re-derives the position, range and
    // text. SetOptions changes the unit under updating_ and calls ShowHeaderSpace itself.
    connect(HeaderSpaceUnit, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_)
            ShowHeaderSpace();
    });
    // Only a move by the user converts the position back to millimetres. Without the updating_
    // guard, ShowHeaderSpace's setRange and setValue would overwrite headerSpaceMm_ with a value
    // recomputed from the position.
    connect(HeaderSpaceUpDown, &QSpinBox::valueChanged, this, [this](int position) {
        if (updating_)
            return;
        headerSpaceMm_ = HeaderSpaceMmAt(position, Inches());
        HeaderSpaceText->setText(QString::fromStdString(oruk::HeaderSpaceText(headerSpaceMm_, Inches())));
    });

    PrintButton = new QPushButton(QIcon(QStringLiteral(":/icons/print.svg")), QStringLiteral("列  印"), this);
    PrintButton->setToolTip(QStringLiteral("開始資料列印"));
    PrintButton->setAccessibleName(PrintButton->text());
    PreviewButton =
        new QPushButton(QIcon(QStringLiteral(":/icons/print-preview.svg")), QStringLiteral("預覽列印"), this);
    PreviewButton->setToolTip(QStringLiteral("先在畫面上看報表的每一頁"));
    PreviewButton->setAccessibleName(PreviewButton->text());
    SetupButton =
        new QPushButton(QIcon(QStringLiteral(":/icons/print-setup.svg")), QStringLiteral("列印設定"), this);
    SetupButton->setAccessibleName(SetupButton->text());
    for (auto* b : {PrintButton, PreviewButton, SetupButton}) {
        b->setIconSize(QSize(32, 32));
        b->setMinimumHeight(48);
    }
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(PrintButton);
    buttons->addWidget(PreviewButton);
    buttons->addWidget(SetupButton);
    buttons->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(formats);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(sections, 3);
    layout->addLayout(right, 2);
    // Gives every box and radio a state at construction; the window then sets the stored options.
    SetOptions(ReportOptions::Parse(""));
}

QCheckBox* PrintOptionsPanel::Box(const QString& caption) const {
    auto it = boxes_.find(caption);
    return it == boxes_.end() ? nullptr : it->second;
}

QRadioButton* PrintOptionsPanel::Choice(const QString& caption) const {
    auto it = choices_.find(caption);
    return it == choices_.end() ? nullptr : it->second;
}

// Item 1 is "英吋" and item 0 is "公分", so the check depends on the order of addItems.
bool PrintOptionsPanel::Inches() const {
    return HeaderSpaceUnit->currentIndex() == 1;
}

void PrintOptionsPanel::SetOptions(const ReportOptions& o) {
    updating_ = true;
    for (const BoxField& b : kSectionBoxes)
        Box(QString::fromUtf8(b.caption))->setChecked(o.*b.field);
    Box(QStringLiteral("頁首空間"))->setChecked(o.headerSpace);
    for (const ChoiceField& c : kChoices)
        Choice(QString::fromUtf8(o.*c.field ? c.whenOn : c.whenOff))->setChecked(true);
    headerSpaceMm_ = o.headerSpaceMm;
    // Set while updating_ is true, so the unit slot stays quiet; ShowHeaderSpace below does that
    // work once.
    HeaderSpaceUnit->setCurrentIndex(o.headerInches ? 1 : 0);
    updating_ = false;
    ShowHeaderSpace();
    UpdateEnabled();
}

ReportOptions PrintOptionsPanel::Options() const {
    ReportOptions o;
    for (const BoxField& b : kSectionBoxes)
        o.*b.field = Box(QString::fromUtf8(b.caption))->isChecked();
    o.headerSpace = Box(QStringLiteral("頁首空間"))->isChecked();
    for (const ChoiceField& c : kChoices)
        o.*c.field = Choice(QString::fromUtf8(c.whenOn))->isChecked();
    o.headerInches = Inches();
    // The millimetres come from the stored value, which the spin-box slot keeps current, not from
    // the spin box's position.
    o.headerSpaceMm = headerSpaceMm_;
    return o;
}

void PrintOptionsPanel::ShowHeaderSpace() {
    updating_ = true;
    // The range is set before the value, so the position is clamped against the current unit's
    // range rather than the previous one.
    HeaderSpaceUpDown->setRange(0, HeaderSpaceMaximum(Inches()));
    HeaderSpaceUpDown->setValue(HeaderSpacePosition(headerSpaceMm_, Inches()));
    HeaderSpaceText->setText(QString::fromStdString(oruk::HeaderSpaceText(headerSpaceMm_, Inches())));
    updating_ = false;
}

// Each dependent control is enabled only while its parent box is ticked: subject detail under
// "受測者資料", findings and remedies under their main boxes, compensated values under measured values,
// and the whole header row with its first-page choice under "頁首空間".
void PrintOptionsPanel::UpdateEnabled() {
    auto on = [this](const char* caption) { return Box(QString::fromUtf8(caption))->isChecked(); };
    Choice(QStringLiteral("完整"))->setEnabled(on("受測者資料"));
    Choice(QStringLiteral("簡易"))->setEnabled(on("受測者資料"));
    Box(QStringLiteral("良導絡辨證"))->setEnabled(on("單經絡能量辨證"));
    Box(QStringLiteral("單方/複方建議"))->setEnabled(on("醫方建議-經絡配穴"));
    Box(QStringLiteral("補償後數據值"))->setEnabled(on("經絡測量數據資料"));
    const bool header = on("頁首空間");
    for (QWidget* w :
         std::initializer_list<QWidget*>{HeaderSpaceText, HeaderSpaceUpDown, HeaderSpaceUnit,
                                         Choice(QStringLiteral("第一頁")), Choice(QStringLiteral("每一頁"))})
        w->setEnabled(header);
}

} // namespace oruk::gui
