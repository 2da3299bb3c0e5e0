#include "widgets/PrivacySwitch.h"

#include "core/PrivacyFile.h"
#include "widgets/MeMsag.h"

#include <QSignalBlocker>
#include <algorithm>
#include <vector>

namespace oruk::gui {

namespace {

// The switches alive now (all on the GUI thread), so that one flip reaches every window.
std::vector<PrivacySwitch*>& LiveSwitches() {
    static std::vector<PrivacySwitch*> live;
    return live;
}

} // namespace

PrivacySwitch::PrivacySwitch(SharedState& state, QWidget* parent) : QCheckBox(parent), state_(state) {
    setObjectName(QStringLiteral("PrivacySwitch"));
    setText(QStringLiteral("隱私模式"));
    setAccessibleName(text());
    setToolTip(QStringLiteral("隱藏姓名、電話、地址與電子郵件，編號仍然顯示。\n"
                              "點一下某一列可看該列的完整資料，直到選取另一列。\n"
                              "列印與 PDF 報表一律印出完整資料。"));
    setChecked(state_.PrivacyMode);
    LiveSwitches().push_back(this);
    connect(this, &QCheckBox::toggled, this, &PrivacySwitch::Flip);
}

PrivacySwitch::~PrivacySwitch() {
    auto& live = LiveSwitches();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void PrivacySwitch::Flip(bool on) {
    state_.PrivacyMode = on;
    // The switches of this shared state; a window may close one while the others are told.
    std::vector<PrivacySwitch*> mine;
    for (PrivacySwitch* s : LiveSwitches())
        if (&s->state_ == &state_)
            mine.push_back(s);
    for (PrivacySwitch* other : mine) {
        if (other != this) {
            const QSignalBlocker quiet(other);
            other->setChecked(on);
        }
    }
    for (PrivacySwitch* s : mine) {
        const auto& live = LiveSwitches();
        if (std::find(live.begin(), live.end(), s) != live.end())
            emit s->privacyChanged(on);
    }
    // Remembered only after every window hides the names: a message must not wait in front of them.
    // Without a working directory there is nowhere to remember it; the mode still holds for this run.
    if (!state_.WorkDir.empty() && !WritePrivacyFile(state_.PrivacyFilePath(), on))
        ShowMsg(this, MsgType::InformCaution,
                QStringLiteral("隱私模式已切換，但無法寫入檔案「%1」，下次啟動時不會記得這個選擇。")
                    .arg(QString::fromUtf8(kPrivacyFileName)));
}

} // namespace oruk::gui
