#pragma once

#include "GuiFixture.h"
#include "core/SharedState.h"
#include "db/NumberKey.h"
#include "records/Records.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <memory>

namespace oruk::test {

// A main database of subjects and measurements in a temporary working directory, with the
// records service and the shared state the record windows work on.
class RecordsGuiTest : public WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        CreateMainFile(dir / dbfiles::Main);
        db = std::make_unique<DbSession>(dir / dbfiles::Main, DbMode::ReadWrite);
        records = std::make_unique<Records>(*db);
        state.WorkDir = dir;
    }
    void TearDown() override {
        records.reset();
        db.reset();
        WorkDirTest::TearDown();
    }

    void AddSubject(const std::string& no, const std::string& name, bool male = true, double birth = 0,
                    const std::string& memo = {}) {
        Subject s;
        s.CustNo = no;
        s.Name = name;
        s.Male = male;
        s.Birth = birth;
        s.Memo = memo;
        ASSERT_EQ(records->AddSubject(s).outcome, SubjectChange::Done) << no;
    }
    // A stored measurement with values base + point index; returns its key.
    int AddMeasurement(const std::string& no, double date, double base = 10, bool high = false,
                       const std::string& memo = {}) {
        MeasurementRecord r;
        r.MeDate = date;
        r.HighVoltage = high;
        for (int p = 1; p <= kPointCount; ++p) {
            r.Values[p] = base + p;
            r.Std[p] = 50 + p;
        }
        if (!memo.empty())
            r.Memo = {memo};
        return records->SaveMeasurement(no, r).value_or(0);
    }
    double Premea(const std::string& no) { return records->FindSubject(no).value().Premea; }

    std::unique_ptr<DbSession> db;
    std::unique_ptr<Records> records;
    SharedState state;
};

// The text of a grid cell as the grid shows it.
inline QString Cell(QTableView* grid, int row, int column) {
    return grid->model()->index(row, column).data().toString();
}

// A click on a column header, where the operator clicks.
inline void ClickHeader(QTableView* grid, int column) {
    QHeaderView* h = grid->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

// A click (or double-click) on a row of a grid.
inline void ClickRow(QTableView* grid, int row, int column = 1, bool twice = false) {
    grid->scrollTo(grid->model()->index(row, column));
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace oruk::test
