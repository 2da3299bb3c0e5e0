#include "db/NumberKey.h"

#include <utility>
#include <vector>

namespace oruk {

namespace {

struct KeyedTable {
    const char* table;
    const char* number;
    const char* key;
    const char* index;
};

const KeyedTable kKeyedTables[] = {{"MECUST", "CUSTNO", kSubjectKeyColumn, "MeCust_CustKey"},
                                   {"MEPRO", "ProNo", kProgramKeyColumn, "MePro_ProKey"}};

} // namespace

// Trimmed of the blanks the windows trim (not of other spaces, which stay part of the number).
std::string FoldedNumber(const std::string& number) {
    // Decomposed first, so a letter with an accent folds like its precomposed form; composed
    // again afterwards, so equal numbers give equal keys whichever form they were typed in.
    const auto first = number.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = number.find_last_not_of(" \t\r\n");
    const QString text = QString::fromStdString(number.substr(first, last - first + 1));
    return text.normalized(QString::NormalizationForm_D)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

void FillNumberKeys(DbSession& main) {
    for (const auto& t : kKeyedTables) {
        QSqlQuery rows = main.Exec(QString("SELECT %4, %1 FROM %2 WHERE %3 IS NULL")
                                       .arg(t.number, t.table, t.key, main.RowIdColumn(t.table)));
        std::vector<std::pair<qint64, QString>> pending;
        while (rows.next())
            pending.emplace_back(rows.value(0).toLongLong(), ToQ(FoldedNumber(ToStd(rows.value(1)))));
        rows.finish();
        QSqlQuery update = main.Prepare(
            QString("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(t.table, t.key, main.RowIdColumn(t.table)));
        for (const auto& [rowid, key] : pending)
            DbSession::Run(update, {key, rowid});
    }
}

void EnsureNumberKeys(DbSession& main) {
    std::vector<const KeyedTable*> lacking;
    bool unset = false;
    for (const auto& t : kKeyedTables) {
        if (!main.Columns(t.table).count(QString(t.key).toLower().toStdString()))
            lacking.push_back(&t);
        else if (main.Scalar(QString("SELECT count(*) FROM %1 WHERE %2 IS NULL").arg(t.table, t.key))
                     .toInt() > 0)
            unset = true;
    }
    // A file that is up to date is not written at all (it may lie in a read-only folder).
    if (lacking.empty() && !unset)
        return;
    DbTransaction tx(main);
    for (const KeyedTable* t : lacking) {
        main.Exec(QString("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(t->table, t->key));
        main.Exec(QString("CREATE INDEX %1 ON %2(%3)").arg(t->index, t->table, t->key));
    }
    FillNumberKeys(main);
    tx.Commit();
}

} // namespace oruk
