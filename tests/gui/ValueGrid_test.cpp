#include "GuiFixture.h"
#include "widgets/ValueGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace oruk;
using namespace oruk::gui;

namespace {

// Each key goes where the focus is now: the first one opens the cell's editor.
void TypeKeys(const QString& keys) {
    for (const QChar ch : keys)
        QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
}

class ValueGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        label = new QLabel(QStringLiteral("經絡能量測定值"), host.get());
        grid = new ValueGrid(host.get());
        label->setBuddy(grid);
        layout->addWidget(label);
        layout->addWidget(grid);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    std::unique_ptr<QWidget> host;
    QLabel* label = nullptr;
    ValueGrid* grid = nullptr;
};

TEST_F(ValueGridTest, ThirteenByThreeCellsOfFixedSize) {
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 12);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(grid->columnWidth(c), 74) << c;
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(grid->rowHeight(r), 24) << r;
    EXPECT_EQ(grid->verticalHeader()->width(), 74);
    EXPECT_EQ(grid->horizontalHeader()->height(), 24);
    EXPECT_EQ(grid->font().pointSize(), 13);
    EXPECT_TRUE(grid->font().bold());
    // All 13 x 3 cells are visible without scrolling.
    EXPECT_GE(grid->viewport()->width(), 12 * 74);
    EXPECT_GE(grid->viewport()->height(), 2 * 24);

    grid->SetHeaders(HeadersFor(DefaultDisplayTables()));
    EXPECT_EQ(grid->ColumnHeader(1), QStringLiteral("肺經"));
    EXPECT_EQ(grid->ColumnHeader(12), QStringLiteral("胃經"));
    EXPECT_EQ(grid->RowHeader(1), QStringLiteral("左  側"));
    EXPECT_EQ(grid->RowHeader(2), QStringLiteral("右  側"));
}

TEST_F(ValueGridTest, CellsKeepTextColourAndAccessibleNameWhileDisabled) {
    grid->SetHeaders(HeadersFor(DefaultDisplayTables()));
    grid->SetCell({3, 2}, CellView{"60.0", Rgb{128, 128, 0}});
    grid->setEnabled(false);
    EXPECT_EQ(grid->CellText({3, 2}), QStringLiteral("60.0"));
    EXPECT_EQ(grid->CellColour({3, 2}), QColor(128, 128, 0));
    EXPECT_EQ(grid->palette().color(QPalette::Disabled, QPalette::Text),
              grid->palette().color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(grid->item(1, 2)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("心經 右  側 60.0"));
}

TEST_F(ValueGridTest, ClickPicksACellAndCurrentCellCanBeCleared) {
    QSignalSpy picked(grid, &ValueGrid::cellPicked);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellCentre({10, 2}));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].value<GridCell>(), (GridCell{10, 2}));
    EXPECT_EQ(grid->CurrentCell(), (GridCell{10, 2}));
    grid->SetCurrentCell(std::nullopt);
    EXPECT_FALSE(grid->CurrentCell());
    EXPECT_TRUE(grid->selectedItems().isEmpty());
}

TEST_F(ValueGridTest, TypingTakesOnlyAllowedCharactersAndEnterCommits) {
    grid->SetEditable(true);
    grid->SetAllowedCharacters(QStringLiteral("0123456789.-"));
    grid->setFocus();
    grid->SetCurrentCell(GridCell{2, 1});
    QSignalSpy committed(grid, &ValueGrid::cellCommitted);
    QSignalSpy enter(grid, &ValueGrid::enterPressed);
    TypeKeys(QStringLiteral("x1a2.5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed[0][0].value<GridCell>(), (GridCell{2, 1}));
    EXPECT_EQ(committed[0][1].toString(), QStringLiteral("12.5"));
    ASSERT_EQ(enter.size(), 1);
    EXPECT_EQ(grid->CellText({2, 1}), QStringLiteral("12.5"));

    // Enter without typing reports the cell too; a letter alone opens nothing.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(enter.size(), 2);
    QTest::keyClick(grid, Qt::Key_A);
    EXPECT_FALSE(grid->Editing());

    // Typing on a filled cell replaces its text; the down arrow commits and moves to the right side.
    TypeKeys(QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(committed.size(), 2);
    EXPECT_EQ(committed[1][1].toString(), QStringLiteral("3"));
    EXPECT_EQ(grid->CurrentCell(), (GridCell{2, 2}));

    // A read-only grid takes nothing.
    grid->SetEditable(false);
    TypeKeys(QStringLiteral("7"));
    EXPECT_EQ(grid->CellText({2, 2}), QString());
    EXPECT_EQ(committed.size(), 2);
}

} // namespace
