/*
 * Checks the subject list window against four seeded subjects. Header clicks re-sort the list in
 * the database, the search box follows the sort column, and a long list is read only where the
 * grid shows it. SetUp seeds numbers that differ in letter case, plus one subject with no
 * birthday. Show opens a list, loads it with Open and selects row 0. The chosen sort order is held
 * in shared state, so any list opened later shows the same order.
 */
#include "RecordsGuiFixture.h"
#include "db/NumberKey.h"
#include "widgets/GradientHeader.h"
#include "widgets/SubjectList.h"
#include "widgets/SubjectListModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Cell;
using oruk::test::ClickHeader;
using oruk::test::ClickRow;

namespace {

class SubjectListTest : public oruk::test::RecordsGuiTest {
protected:
    void SetUp() override {
        RecordsGuiTest::SetUp();
        // A10 and a11 differ only in case, and a11's Birth of 0 means it has no birthday.
        AddSubject("B20", "Chen", true, 30000);
        AddSubject("A10", "Wang", false, 25000);
        AddSubject("a11", "Lin", true, 0);
        AddSubject("C30", "Au", false, 28000);
    }
    std::unique_ptr<SubjectList> Show() {
        auto list = std::make_unique<SubjectList>(*records, state);
        list->resize(1000, 400);
        list->show();
        list->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(list.get()));
        // Open loads the rows, which must happen before a row can be selected.
        list->Open();
        list->SelectRow(0);
        return list;
    }
    static QStringList Column(SubjectList& l, int column) {
        QStringList out;
        for (int r = 0; r < l.Count(); ++r)
            out << Cell(l.Grid, r, column);
        return out;
    }
};

TEST_F(SubjectListTest, HeaderClicksSortInTheDatabaseAndTheOrderIsShared) {
    auto list = Show();
    // Ascending by number ignores letter case, so a11 sits between A10 and B20.
    EXPECT_EQ(Column(*list, 1), (QStringList{"A10", "a11", "B20", "C30"}));
    EXPECT_EQ(list->LastSql(), "select * from MeCust ORDER BY CustNo");
    // B20 is selected so each re-sort can be checked to keep it current.
    ClickRow(list->Grid, 2); // B20
    const char* expected[] = {"select * from MeCust ORDER BY CustNo DESC",
                              "select * from MeCust ORDER BY CustNo",
                              "select * from MeCust ORDER BY CustNo DESC"};
    // Each click on the already sorted column flips its direction: descending, ascending,
    // descending.
    for (const char* sql : expected) {
        ClickHeader(list->Grid, 1);
        EXPECT_EQ(list->LastSql(), sql);
        EXPECT_EQ(list->CurrentNumber(), "B20"); // the same subject again after the re-sort
        // A list opened later (any window) shows the order last chosen.
        auto other = Show();
        EXPECT_EQ(other->LastSql(), sql);
        EXPECT_EQ(other->Header->sortIndicatorSection(), 1);
    }
    EXPECT_EQ(Column(*list, 1), (QStringList{"C30", "B20", "a11", "A10"}));
    EXPECT_EQ(list->Header->sortIndicatorOrder(), Qt::DescendingOrder);

    ClickHeader(list->Grid, 2); // name, keeping the descending direction
    // The sign of SortColumn carries the direction: descending by column 2 is stored as -2.
    EXPECT_EQ(state.SortColumn, -2);
    EXPECT_EQ(Column(*list, 2), (QStringList{"Wang", "Lin", "Chen", "Au"}));
    ClickHeader(list->Grid, 5); // age sorts by birthday: oldest first when ascending
    // The first click keeps descending (-5), and the second flips it to ascending (5).
    ClickHeader(list->Grid, 5);
    EXPECT_EQ(state.SortColumn, 5);
    // Ascending by birthday puts a11 (Birth 0) first, then 25000, 28000 and 30000.
    EXPECT_EQ(Column(*list, 1), (QStringList{"a11", "A10", "C30", "B20"}));
    ClickHeader(list->Grid, 0); // the row number counts as the number column
    // Column 0 is stored as 1 and keeps the ascending direction. The row numbers still run from 1
    // to 4 after the sort.
    EXPECT_EQ(state.SortColumn, 1);
    EXPECT_EQ(list->CurrentNumber(), "B20");
    EXPECT_EQ(Cell(list->Grid, 0, 0), "1");
    EXPECT_EQ(Cell(list->Grid, 3, 0), "4");
}

TEST_F(SubjectListTest, SexColumnReadsRedForWomenAndTheRestIsBlack) {
    auto list = Show();
    auto colour = [&](int row, int column) {
        return list->Grid->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(Cell(list->Grid, 0, 3), "女"); // A10
    // A10 has Male false, so its cell reads 女 in red. The male a11 reads 男 in green.
    EXPECT_EQ(colour(0, 3), QColor(200, 0, 0));
    EXPECT_EQ(Cell(list->Grid, 1, 3), "男");
    EXPECT_EQ(colour(1, 3), QColor(0, 128, 0));
    EXPECT_EQ(colour(0, 2), QColor(0, 0, 0));
    EXPECT_EQ(Cell(list->Grid, 1, 4), ""); // a11 has no birthday: no date and no age
    EXPECT_EQ(Cell(list->Grid, 1, 5), "");
    // The expected date comes from ShortDateText, so the check follows whatever format that
    // produces.
    EXPECT_EQ(Cell(list->Grid, 0, 4), QString::fromStdString(ShortDateText(25000)));
}

TEST_F(SubjectListTest, SearchBoxFollowsTheSortColumn) {
    auto list = Show();
    QTest::keyClicks(list->SearchBox, "Lin");
    EXPECT_TRUE(list->SearchButton->isEnabled());
    // The icon state is 1 with text typed, and 0 when the column cannot be searched.
    EXPECT_EQ(list->SearchIconState(), 1);

    ClickHeader(list->Grid, 3); // sex cannot be searched
    EXPECT_FALSE(list->SearchBox->isEnabled());
    EXPECT_FALSE(list->SearchButton->isEnabled());
    EXPECT_EQ(list->SearchIconState(), 0);
    EXPECT_EQ(list->SearchBox->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_FALSE(list->Example->isVisible());

    ClickHeader(list->Grid, 2); // back to the name: enabled, with the earlier text
    EXPECT_TRUE(list->SearchBox->isEnabled());
    // The text typed earlier survives the time the box was disabled.
    EXPECT_EQ(list->SearchBox->text(), "Lin");
    EXPECT_TRUE(list->SearchButton->isEnabled());
    EXPECT_EQ(list->SearchIconState(), 1);

    ClickHeader(list->Grid, 4); // birthday: the example shows the date 5000 days ago
    EXPECT_TRUE(list->Example->isVisible());
    EXPECT_TRUE(list->Example->text().startsWith("範例："));
    ClickHeader(list->Grid, 7);
    EXPECT_FALSE(list->Example->isVisible());

    list->SearchBox->clear();
    EXPECT_FALSE(list->SearchButton->isEnabled());
    // Blank text keeps the search button disabled, just as an empty box does.
    QTest::keyClicks(list->SearchBox, "   ");
    EXPECT_FALSE(list->SearchButton->isEnabled());
}

TEST_F(SubjectListTest, SearchBoxHintNamesTheColumnItSearches) {
    auto list = Show();
    EXPECT_EQ(list->SearchBox->placeholderText(), "依「編號」搜尋…");
    const struct {
        int header;
        const char* hint;
    } clicks[] = {
        {2, "依「姓名」搜尋…"}, {3, "「性別」欄不能搜尋"},         {4, "依「生日」搜尋…"},
        {7, "依「電話」搜尋…"}, {6, "「最近測量時間」欄不能搜尋"}, {0, "依「編號」搜尋…"},
    };
    for (const auto& c : clicks) {
        ClickHeader(list->Grid, c.header);
        EXPECT_EQ(list->SearchBox->placeholderText(), QString::fromUtf8(c.hint)) << c.header;
    }
    // Typed text hides the hint; the column it names stays the one searched.
    QTest::keyClicks(list->SearchBox, "Lin");
    // Column 0 was clicked last, so the hint still names the number column.
    EXPECT_EQ(list->SearchBox->placeholderText(), "依「編號」搜尋…");
}

TEST_F(SubjectListTest, SearchFindsAPrefixInTheCurrentOrderOrStaysPut) {
    auto list = Show();
    int hits = 0, misses = 0;
    // Tallies the searched signal by outcome. A1 and the date are hits, and Z9 and the bad text
    // are misses, giving 2 and 2.
    QObject::connect(list.get(), &SubjectList::searched, [&](bool found) { ++(found ? hits : misses); });

    // Show sorted ascending by number, so this click flips to C30, B20, a11, A10.
    ClickHeader(list->Grid, 1); // descending by number: a11 comes before A10
    QTest::keyClicks(list->SearchBox, "A1");
    QTest::keyClick(list->SearchBox, Qt::Key_Return);
    EXPECT_EQ(list->CurrentNumber(), "a11");
    // The state is 2 after a hit and 3 after a miss, and a miss leaves the current row where it
    // was.
    EXPECT_EQ(list->SearchIconState(), 2);
    EXPECT_TRUE(list->SearchBox->hasFocus());

    list->SearchBox->setText("Z9");
    EXPECT_EQ(list->SearchIconState(), 1); // typing makes it ready again
    QTest::mouseClick(list->SearchButton, Qt::LeftButton);
    EXPECT_EQ(list->SearchIconState(), 3);
    EXPECT_EQ(list->CurrentNumber(), "a11");

    ClickHeader(list->Grid, 4); // birthday: a valid date finds that day, anything else nothing
    // 28000 is C30's birthday.
    list->SearchBox->setText(QString::fromStdString(ShortDateText(28000)));
    QTest::keyClick(list->SearchBox, Qt::Key_Return);
    EXPECT_EQ(list->CurrentNumber(), "C30");
    // Text that is not a date finds nothing, even in the birthday column.
    list->SearchBox->setText("31/31/31x");
    QTest::keyClick(list->SearchBox, Qt::Key_Return);
    EXPECT_EQ(list->SearchIconState(), 3);
    EXPECT_EQ(list->CurrentNumber(), "C30");
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(misses, 2);
}

TEST_F(SubjectListTest, PositioningIgnoresLetterCase) {
    auto list = Show();
    // The exact match ignores case. "C3" is only part of a number, so it fails and the row stays
    // put.
    EXPECT_TRUE(list->PositionOnNumber("c30"));
    EXPECT_EQ(list->CurrentNumber(), "C30");
    EXPECT_FALSE(list->PositionOnNumber("C3"));
    EXPECT_EQ(list->CurrentNumber(), "C30");
    // The prefix form accepts a partial number.
    EXPECT_TRUE(list->PositionOnNumberPrefix("B"));
    EXPECT_EQ(list->CurrentNumber(), "B20");
}

TEST_F(SubjectListTest, ALongListReadsOnlyWhatTheGridShows) {
    {
        // Groups the 5000 inserts into a single commit.
        DbTransaction tx(*db);
        for (int i = 0; i < 5000; ++i)
            db->Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES (?, ?)",
                     {QString("N%1").arg(i, 5, 10, QChar('0')), QString("name %1").arg(i)});
        FillNumberKeys(*db); // as an import does after copying rows
        tx.Commit();
    }
    FillNumberKeys(*db);
    auto list = Show();
    QApplication::processEvents();
    // 5000 inserted rows plus the four seeded in SetUp.
    EXPECT_EQ(list->Count(), 5004);
    // Only rows near the visible ones have been read.
    EXPECT_LT(list->Model()->RowsRead(), 400);
    // Positioning deep in the list reads that stretch, not what lies before it.
    EXPECT_TRUE(list->PositionOnNumber("N04000"));
    QApplication::processEvents();
    EXPECT_EQ(list->CurrentNumber(), "N04000");
    // The four seeded numbers sort before "N", so N04000 lands at zero-based row 4004. The row
    // number column shows 4005.
    EXPECT_EQ(Cell(list->Grid, list->CurrentRow(), 0), "4005"); // after A10, a11, B20, C30
    // Positioning reads only the stretch around N04000, so the total stays under 800.
    EXPECT_LT(list->Model()->RowsRead(), 800);
}

} // namespace
