#pragma once

#include "core/SharedState.h"

#include <QCheckBox>

namespace oruk::gui {

// The check box "隱私模式" that every window showing subjects carries. The mode itself is the
// shared state's PrivacyMode: flipping any switch flips every other one open at the time, and each
// of them tells its window (privacyChanged) so that all of them show the subjects anew at once.
// The choice is remembered in the privacy file of the working directory.
class PrivacySwitch : public QCheckBox {
    Q_OBJECT
public:
    PrivacySwitch(SharedState& state, QWidget* parent);
    ~PrivacySwitch() override;

signals:
    void privacyChanged(bool on);

private:
    void Flip(bool on);

    SharedState& state_;
};

} // namespace oruk::gui
