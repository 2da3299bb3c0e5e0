#pragma once

#include "analysis/ValueGridCells.h"

#include <QColor>
#include <QString>
#include <QTableWidget>
#include <optional>

namespace oruk::gui {

// The 13 x 3 value grid shared by the measurement, manual entry, analysis and record windows:
// twelve meridian columns and the two sides as rows under a fixed header row and column, cells
// 74 x 24 in bold 13-point type, centred, no scroll bars. Cells are addressed by GridCell
// (column 1..12, row 1 left, 2 right); what each shows comes from the caller.
class ValueGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 74;
    static constexpr int kCellHeight = 24;

    explicit ValueGrid(QWidget* parent = nullptr);

    // Every column (the header column too) this wide; the grid keeps its fitting size.
    void SetCellWidth(int width);
    int CellWidth() const { return cellWidth_; }

    void SetHeaders(const GridHeaders& headers);
    QString ColumnHeader(int column) const;
    QString RowHeader(int row) const;

    void SetCell(GridCell cell, const QString& text, const QColor& colour = Qt::black);
    void SetCell(GridCell cell, const CellView& view);
    // Every value cell at once.
    void SetContent(const GridContent& content);
    void ClearCells();
    QString CellText(GridCell cell) const;
    QColor CellColour(GridCell cell) const;

    // Editing: typing on a cell opens its editor; only the allowed characters are taken.
    void SetEditable(bool on);
    bool Editable() const { return editable_; }
    void SetAllowedCharacters(const QString& chars) { allowed_ = chars; }
    // The cell being typed into commits its text (cellCommitted) now.
    void CommitEditor();
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

    // The active cell with its selection; nullopt: none and no selection shown.
    void SetCurrentCell(std::optional<GridCell> cell);
    std::optional<GridCell> CurrentCell() const;

    // The screen rectangle of a cell inside the viewport (for clicks in tests and tools).
    QRect CellRect(GridCell cell) const;
    QPoint CellCentre(GridCell cell) const { return CellRect(cell).center(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void cellPicked(oruk::GridCell cell);                  // a click on a value cell
    void cellCommitted(oruk::GridCell cell, QString text); // the editor closed with this text
    void enterPressed(oruk::GridCell cell);                // Enter on a cell (after a commit)
    void currentCellMoved(oruk::GridCell from, oruk::GridCell to);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Delegate;
    friend class Delegate;
    QTableWidgetItem* Item(GridCell cell) const;
    void UpdateAccessibleText(GridCell cell);
    void KeepColoursWhenDisabled();
    bool Allowed(const QString& text) const;

    int cellWidth_ = kCellWidth;
    bool editable_ = false;
    QString allowed_;
};

} // namespace oruk::gui

Q_DECLARE_METATYPE(oruk::GridCell)
