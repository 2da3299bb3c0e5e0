#pragma once

#include "records/Records.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <optional>
#include <string>
#include <vector>

namespace oruk::gui {

class GradientHeader;

// One subject's measurements, newest first, in the 30 columns of the record windows.
class MeasurementGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MeasurementGridModel(QObject* parent = nullptr);

    // The measurements of one subject (birth: the subject's DBIRTH, for the age at measuring).
    // False when the database could not be read; the grid is then empty.
    bool Load(Records& records, const std::string& custNo, double subjectBirth);
    void Clear();
    const StoredMeasurement* At(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<StoredMeasurement> rows_;
    double birth_ = 0;
};

// The measurement grid of the record browser and the comparison window: read-only, row
// selection, its header painted active or inactive.
class MeasurementGrid : public QTableView {
    Q_OBJECT
public:
    explicit MeasurementGrid(QWidget* parent = nullptr);

    bool Load(Records& records, const std::string& custNo, double subjectBirth);
    void Clear();
    int Count() const;
    int CurrentRow() const;
    void SelectRow(int row); // clamped; none when empty
    std::optional<StoredMeasurement> CurrentMeasurement() const;
    void SetActive(bool active);
    bool Active() const { return active_; }

    MeasurementGridModel* Model() const { return model_; }
    GradientHeader* Header() const { return header_; }

signals:
    void currentMeasurementChanged();
    void measurementActivated(); // a double-click on a row, or Enter or Space on it
    void deleteRequested();      // Delete on a row
    void gridFocused();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    MeasurementGridModel* model_ = nullptr;
    GradientHeader* header_ = nullptr;
    bool active_ = false;
};

} // namespace oruk::gui
