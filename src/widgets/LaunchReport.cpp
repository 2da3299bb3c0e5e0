/*
 * Shows the launcher's problem text as a caution message. An empty text means the launch worked,
 * and then nothing is shown.
 */
#include "widgets/LaunchReport.h"

#include "widgets/MeMsag.h"

namespace oruk::gui {

void TellLaunchProblem(QWidget* parent, const LaunchOutcome& outcome) {
    const std::string text = LaunchProblemText(outcome);
    if (!text.empty())
        ShowMsg(parent, MsgType::InformCaution, QString::fromStdString(text));
}

} // namespace oruk::gui
