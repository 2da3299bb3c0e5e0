#pragma once

#include "charts/ReportOptions.h"

#include <QSpinBox>
#include <QWidget>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace oruk::gui {

// The up/down control of the header space: arrows only, the value shows in its own display.
class UpDown : public QSpinBox {
public:
    explicit UpDown(QWidget* parent = nullptr) : QSpinBox(parent) {}

protected:
    QString textFromValue(int) const override { return {}; }
};

// The print page "資料列印": which sections the report prints and how, the header space, and the
// buttons "列  印", "預覽列印" and "列印設定".
class PrintOptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit PrintOptionsPanel(QWidget* parent = nullptr);

    void SetOptions(const ReportOptions& options);
    ReportOptions Options() const;

    // A tick box by its caption ("受測者資料", "五行分析圖 (整合)" ...); null when none has it.
    QCheckBox* Box(const QString& caption) const;
    // A choice by its caption ("詳細資料", "精簡資料", "彩色", "單色", "正常", "小型", "第一頁",
    // "每一頁", "完整", "簡易").
    QRadioButton* Choice(const QString& caption) const;

    QLabel* HeaderSpaceText = nullptr; // "%3.1f" in the chosen unit
    UpDown* HeaderSpaceUpDown = nullptr;
    QComboBox* HeaderSpaceUnit = nullptr; // "公分", "英吋"
    QPushButton* PrintButton = nullptr;   // "列  印"
    QPushButton* PreviewButton = nullptr; // "預覽列印"
    QPushButton* SetupButton = nullptr;   // "列印設定"

private:
    void UpdateEnabled();
    void ShowHeaderSpace();
    bool Inches() const;

    std::map<QString, QCheckBox*> boxes_;
    std::map<QString, QRadioButton*> choices_;
    double headerSpaceMm_ = 20;
    bool updating_ = false;
};

} // namespace oruk::gui
