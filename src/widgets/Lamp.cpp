/*
 * Draws a round lamp with a radial gradient and makes it blink through a 400 ms timer that flips a
 * phase flag. The lamp looks bright only when it is lit and in the on phase.
 */
#include "widgets/Lamp.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

namespace oruk::gui {

TALed::TALed(QWidget* parent, int diameter) : QWidget(parent), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    blink_ = new QTimer(this);
    blink_->setInterval(400);
    // Each timeout toggles the phase, so one full on-off cycle takes 800 ms.
    connect(blink_, &QTimer::timeout, this, [this] {
        phase_ = !phase_;
        update();
    });
}

// A run sets the lamp with every reading: it repaints only when its look changes.
void TALed::SetColour(const QColor& c) {
    if (colour_ == c)
        return;
    colour_ = c;
    update();
}

void TALed::SetLit(bool on) {
    if (lit_ == on)
        return;
    lit_ = on;
    update();
}

void TALed::SetBlinking(bool on) {
    // A lamp that is already steady and in the on phase needs no change and no repaint. Starting
    // or stopping always resets the phase to on, so a lamp stopped mid-blink shows lit, not stuck
    // dark.
    if (!on && !blink_->isActive() && phase_)
        return;
    phase_ = true;
    if (on)
        blink_->start();
    else
        blink_->stop();
    update();
}

bool TALed::Blinking() const {
    return blink_->isActive();
}

void TALed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool bright = lit_ && phase_;
    // The dark look is the same colour with its value divided by 3.2.
    const QColor base = bright ? colour_ : colour_.darker(320);
    // The highlight centre is shifted up and left by a fifth of the size.
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() / 1.6);
    g.setColorAt(0, bright ? base.lighter(160) : base.lighter(130));
    g.setColorAt(1, base);
    p.setBrush(g);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawEllipse(r);
}

} // namespace oruk::gui
