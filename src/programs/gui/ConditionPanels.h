#pragma once

#include "programs/ProgramLibrary.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QRadioButton;

namespace oruk::gui {

// The body-energy value: the edit takes a fraction, the arrows whole numbers from 0 to 200.
class EnergyEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit EnergyEdit(QWidget* parent = nullptr);
    void stepBy(int steps) override;
};

// An age: typed, or stepped by its arrows from 0 to 100.
class AgeEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit AgeEdit(QWidget* parent = nullptr);
    void stepBy(int steps) override;
signals:
    void stepped(int value);
};

// The four condition panels of the program window, with the boxes of the condition encoding.
class ConditionPanels : public QWidget {
    Q_OBJECT
public:
    explicit ConditionPanels(QWidget* parent = nullptr);

    // Shows a condition: its masks as boxes, its values in the edits.
    void ShowCondition(const Condition& c);
    ConditionBoxes Boxes() const;
    // The values of the edits written into a condition (ProEng, ProAGL, ProAGH).
    void WriteValues(Condition& c) const;
    // The panels are usable only while a condition is edited.
    void SetEditable(bool on);

    static QString ItemCaption(int position);

    std::array<QCheckBox*, 23> Item{};   // [1] .. [22]
    std::array<QCheckBox*, 23> First{};  // first option ("異常" on items 3 and 5)
    std::array<QCheckBox*, 23> Second{}; // second option; none on items 3 and 5
    QCheckBox* Range = nullptr;          // "範圍"
    QComboBox* RangeList = nullptr;      // "等於 =", "大於 >", "小於 <"
    EnergyEdit* Energy = nullptr;        // ProEng
    QCheckBox* AgeAtLeast = nullptr;     // "大於等於"
    QCheckBox* AgeAtMost = nullptr;      // "小於等於"
    AgeEdit* AgeLow = nullptr;           // ProAGL
    AgeEdit* AgeHigh = nullptr;          // ProAGH
    QCheckBox* SexCondition = nullptr;   // "性別條件"
    QRadioButton* Male = nullptr;
    QRadioButton* Female = nullptr;
    std::array<QGroupBox*, 4> Panel{};

private:
    void ApplyStates();
    QWidget* BuildStatePanel();
    QWidget* BuildMeridianPanel();
    QWidget* BuildElementPanel();
    QWidget* BuildAgePanel();
    void AddItemRow(QWidget* parent, QGridLayout* grid, int row, int position, const char* first,
                    const char* second);
};

} // namespace oruk::gui
