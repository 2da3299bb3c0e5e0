// A database step of a window shows the wait cursor while it runs, and never over the message
// that tells of its failure.
#include "GuiFixture.h"
#include "db/DbSession.h"
#include "widgets/DbFailureMessage.h"
#include "widgets/MeMsag.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;

namespace {

// Gives the shape of the application's override cursor, or nullopt when no override is set.
std::optional<Qt::CursorShape> OverrideShape() {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? std::optional(c->shape()) : std::nullopt;
}

} // namespace

TEST(DatabaseStep, WaitsUnderTheBusyCursorAndTellsItsFailureWithoutIt) {
    oruk::test::App();
    std::optional<Qt::CursorShape> during;
    // A null parent and a step that succeeds: no message is shown, the cursor is the wait cursor
    // during the step and is restored after it.
    EXPECT_TRUE(RunDatabaseStep(nullptr, "不會顯示", [&] { during = OverrideShape(); }));
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(OverrideShape(), std::nullopt);

    // Starts at WaitCursor so the check below fails if the message handler never runs.
    std::optional<Qt::CursorShape> atMessage = Qt::WaitCursor;
    QString told;
    auto seen = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        atMessage = OverrideShape();
        told = m->Memo1->toPlainText();
        (m->Button3->isVisible() ? m->Button3 : m->Button1)->click();
    });
    // A DbError from the step makes it return false and show the given text; the wait cursor is
    // already gone while the message is up.
    EXPECT_FALSE(RunDatabaseStep(nullptr, "資料庫無法讀寫，這次的異動沒有完成。",
                                 [] { throw DbError("refused by a trigger"); }));
    EXPECT_TRUE(*seen);
    EXPECT_EQ(told, QStringLiteral("資料庫無法讀寫，這次的異動沒有完成。"));
    EXPECT_EQ(atMessage, std::nullopt);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}
