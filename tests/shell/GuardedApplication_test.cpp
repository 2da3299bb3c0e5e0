// The program's application object: a window handler that throws is told in a sentence and the
// program goes on. Its own test program, because the application object is this class here.
#include "app/gui/WorkstationApplication.h"
#include "widgets/MeMsag.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace oruk::gui;

// Qt's event delivery is not exception safe: a handler that throws through it, as this program's
// handlers do on purpose, leaves Qt's copies of the event behind. The leak checker is told so here,
// for this program only, so that the rest of the suite keeps the strict check.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QMutableEventPoint::detach\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QArrayData::allocate\n";
}

namespace {

GuardedApplication& App() {
    static int argc = 1;
    static char arg0[] = "shell_tests";
    static char* argv[] = {arg0, nullptr};
    static auto* app = new GuardedApplication(argc, argv);
    return *app;
}

bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

// A line edit whose key handler fails the way a window's handler can.
class FailingEdit : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("bad conversion in row 17"); }
};

} // namespace

TEST(GuardedApplicationTest, AFailingHandlerIsToldInWordsAndTheProgramGoesOn) {
    App();
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("儲存"), &window);
    auto* edit = new FailingEdit;
    edit->setParent(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    layout->addWidget(edit);
    int runs = 0;
    QObject::connect(button, &QPushButton::clicked, [&runs] {
        ++runs;
        throw std::runtime_error("UNIQUE constraint failed: MECUST.CUSTNO");
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct {
        const char* how;
        std::function<void()> trigger;
    } cases[] = {
        {"a click's slot", [button] { QTest::mouseClick(button, Qt::LeftButton); }},
        {"the same slot again", [button] { QTest::mouseClick(button, Qt::LeftButton); }},
        {"a key handler", [edit] { QTest::keyClick(edit, Qt::Key_A); }},
        {"a timer", [] { QTimer::singleShot(0, [] { throw std::logic_error("no row"); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QStringList shown;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&shown] {
            auto* m = qobject_cast<TMeMsag*>(QApplication::activeModalWidget());
            if (m && m->isVisible() && !m->property("answered").toBool()) {
                m->setProperty("answered", true);
                shown << m->Memo1->toPlainText();
                m->Button3->click();
            }
        });
        answer.start();
        c.trigger();
        EXPECT_TRUE(WaitFor([&shown] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }));
        answer.stop();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(
            shown[0],
            QStringLiteral("剛才的操作因程式內部錯誤而中止，程式會繼續執行。請確認剛才的資料後再試一次。"));
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_EQ(runs, 2);
}
