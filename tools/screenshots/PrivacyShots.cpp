// Privacy mode: the record browser (one row revealed by a click), the save window, the comparison
// window, and the subject panels of the measurement and analysis windows, with names hidden.
#include "Shots.h"
#include "analysis/gui/Meany.h"
#include "app/gui/AnalysisWindow.h"
#include "measurement/gui/Medec.h"
#include "records/Records.h"
#include "records/gui/MeCompare.h"
#include "records/gui/MeRead.h"
#include "records/gui/MeSave.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/PrivacySwitch.h"
#include "widgets/SubjectList.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTableView>
#include <memory>

namespace oruk::shots {

// Seeds five subjects and two measurements, switches the shared state into privacy mode, and opens
// each window inside its own block so it is destroyed before the next one; at the end the shared
// state is put back from a copy and the subjects are deleted.
void PrivacyShots(ShotContext& ctx) {
    // Without a main database session the scene saves no pictures.
    DbSession* db = ctx.ws.Connections().main.get();
    if (!db)
        return;
    Records records(*db);
    // The rows include a one-character name, a two-character telephone number and empty telephone,
    // mobile and address fields.
    const struct {
        const char* no;
        const char* name;
        bool male;
        const char* tel;
        const char* mobile;
        const char* addr;
    } people[] = {
        {"P0001", "王小明", true, "02-2345-6789", "0912-345-678", "台北市中山區民生東路 100 號"},
        {"P0002", "林美華", false, "04-2222-3333", "0933-111-222", "台中市西區公益路 8 號"},
        {"P0003", "歐陽志遠", true, "07-555-1234", "", "高雄市苓雅區四維三路 2 號"},
        {"P0004", "Anna Berg", false, "", "0988-765-432", ""},
        {"P0005", "陳", true, "12", "", ""},
    };
    for (const auto& p : people) {
        Subject s;
        s.CustNo = p.no;
        s.Name = p.name;
        s.Male = p.male;
        s.Tel = p.tel;
        s.Tel2 = p.mobile;
        s.Addr = p.addr;
        s.Email = std::string(p.no) + "@mail.example";
        records.AddSubject(s);
    }
    MeasurementRecord r;
    r.MeDate = 45990.42;
    for (int p = 1; p <= kPointCount; ++p) {
        // Values cycle through 38 to 64: point 1 gives 38 + 11 = 49, and point 3 gives 38 + 33 %
        // 27 = 44.
        r.Values[p] = 38 + (p * 11) % 27;
        r.Std[p] = 80;
    }
    // The same record goes to two subjects; the compare and analysis shots below run only when
    // these keys came back non-empty.
    const auto key = records.SaveMeasurement("P0001", r);
    const auto other = records.SaveMeasurement("P0002", r);

    SharedState& state = ctx.ws.State();
    // The copy is taken before any change so the whole shared state can be restored at the end.
    const SharedState saved = state;
    state.subject = records.FindSubject("P0001")->Info();
    state.current = r;
    state.PrivacyMode = true;
    {
        gui::TMeread browser(*db, state, &ctx.ws.Device(), &ctx.ws.MainWindow());
        browser.show();
        Settle();
        Save(&browser, QStringLiteral("privacy-record-browser"));
        // A click on the row shows it in full until another row is chosen.
        gui::SubjectList& list = *browser.Subjects;
        // Centre of the current row's cell in column 1, in viewport coordinates, with its screen
        // position taken next for the event.
        const QPointF at = list.Grid->visualRect(list.Grid->model()->index(list.CurrentRow(), 1)).center();
        const QPointF global = list.Grid->viewport()->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The press reports the left button held and the release reports no buttons, as a real
            // click would.
            QMouseEvent click(type, at, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            // sendEvent delivers synchronously, so the row is revealed before Settle and the next
            // picture.
            QApplication::sendEvent(list.Grid->viewport(), &click);
        }
        Settle();
        Save(&browser, QStringLiteral("privacy-record-browser-revealed"));
    }
    {
        gui::TMeSave save(state, *db, &ctx.ws.Device(), &ctx.ws.MainWindow());
        save.show();
        Settle();
        Save(&save, QStringLiteral("privacy-save-window"));
    }
    if (key && other) {
        gui::TMeCompare compare(state, *db, &ctx.ws.MainWindow());
        compare.show();
        Settle();
        compare.Subjects->PositionOnNumber("P0002");
        compare.ChooseComparison(*records.FindSubject("P0002"), *records.FindMeasurement(*other));
        Settle();
        Save(&compare, QStringLiteral("privacy-compare"));
    }
    {
        gui::TMedec w(state, ctx.ws.Device(), ctx.ws.Simulation(), &ctx.ws.MainWindow());
        w.show();
        Settle();
        Save(&w, QStringLiteral("privacy-measurement-window"));
    }
    if (key) {
        LoadIntoSharedState(state, *records.LoadMeasurement(*key));
        // The window comes back as a raw pointer that is cast to TMeany and owned by unique_ptr,
        // so it is deleted when the block ends.
        std::unique_ptr<gui::TMeany> w(
            static_cast<gui::TMeany*>(gui::MakeAnalysisWindow(ctx.ws, &ctx.ws.MainWindow())));
        w->show();
        Settle();
        Save(w.get(), QStringLiteral("privacy-analysis-window"));
    }
    state = saved;
    for (const auto& p : people)
        records.DeleteSubject(records.FindSubject(p.no)->RowId);
}

} // namespace oruk::shots
