// A run sets the lamp with every reading: only what a reading changes repaints, so the window
// keeps time with the run.
#include "GuiFixture.h"
#include "widgets/Lamp.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using oruk::gui::TALed;

namespace {

// Counts paint events for each object it watches. Returning false means the filter only observes,
// so every paint still reaches the widget and draws as usual.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
    // Keyed by the object that received the paint. An object that never painted has no entry here.
    std::map<QObject*, int> paints;
};

struct LampOnScreen {
    QGroupBox box{QStringLiteral("測量狀態")};
    // The lamp is a child of box, so destroying box deletes it.
    TALed* lamp = new TALed(&box, 16);
    PaintCounter counter;

    LampOnScreen() {
        auto* row = new QHBoxLayout(&box);
        row->addWidget(lamp);
        lamp->SetColour(QColor(0, 255, 0));
        lamp->SetLit(true);
        box.show();
        // The window must be exposed and settled before the filter goes in, so the paints from
        // first showing are never counted.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
        Settle();
        lamp->installEventFilter(&counter);
    }
    void Settle() {
        // One pass can post more events, such as an update queued while painting, so several
        // passes are run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Paints of each widget caused by change().
    std::map<QObject*, int> PaintsOf(const std::function<void()>& change) {
        // Cleared first so the map holds only the paints caused by this change.
        counter.paints.clear();
        change();
        Settle();
        return counter.paints;
    }
};

} // namespace

TEST(RunRepaints, TheLampRepaintsOnlyWhenItsLookChanges) {
    oruk::test::App();
    LampOnScreen p;
    // All cases run in order on one lamp. The first three repeat the setup state (green, lit, not
    // blinking) and must not repaint. Each of the last three alters the look and must repaint.
    const struct {
        const char* what;
        std::function<void(TALed&)> change;
        bool repaints;
    } cases[] = {
        {"same colour again", [](TALed& l) { l.SetColour(QColor(0, 255, 0)); }, false},
        {"lit again", [](TALed& l) { l.SetLit(true); }, false},
        {"not blinking again", [](TALed& l) { l.SetBlinking(false); }, false},
        {"another colour", [](TALed& l) { l.SetColour(QColor(255, 0, 0)); }, true},
        {"put out", [](TALed& l) { l.SetLit(false); }, true},
        {"blinking", [](TALed& l) { l.SetBlinking(true); }, true},
    };
    for (const auto& c : cases) {
        auto paints = p.PaintsOf([&] { c.change(*p.lamp); });
        // Indexing inserts a zero for a lamp that never painted, so no paint reads as 0.
        EXPECT_EQ(paints[p.lamp] > 0, c.repaints) << c.what;
    }
    // Leaves the lamp not blinking, as it was at the start.
    p.lamp->SetBlinking(false);
}
