#pragma once

#include "charts/PrintLayout.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace oruk::gui {

// The print progress box "列印": shown without blocking while a job runs, its "中斷列印" ends the
// job. The job asks AbortRequested at every section boundary; the box lets the user interface
// process its events there, which is when a press of the button arrives.
class TAbortBox : public QDialog, public PrintObserver {
    Q_OBJECT
public:
    explicit TAbortBox(const QString& text = QStringLiteral("分析資料列印中...."), QWidget* parent = nullptr);

    void JobStarted(const std::string& title) override;
    void JobEnded() override;
    bool AbortRequested() override;
    bool Aborted() const { return aborted_; }

    QLabel* Picture = nullptr;
    QLabel* Text = nullptr;
    QPushButton* AbortButton = nullptr; // "中斷列印"

private:
    bool aborted_ = false;
};

} // namespace oruk::gui
