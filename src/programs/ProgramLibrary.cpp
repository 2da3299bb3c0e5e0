/*
 * Reads and writes programs (MEPRO), their conditions (MEPRDT) and groups (MEProGP) through db_.
 * Conditions point to programs by number only, and every join, delete and match compares
 * FoldedNumber forms of it, not keys. Every write opens a DbTransaction and commits only on
 * success; an early return leaves it uncommitted. The condition panel's ticks are packed into two
 * 24-character digit masks, ProCond and ProAnd, by EncodeConditionBoxes and unpacked by
 * DecodeConditionMasks.
 */
#include "programs/ProgramLibrary.h"

#include "core/EntryRules.h"
#include "db/NumberKey.h"
#include "programs/ProgramEditor.h"

#include <QSqlRecord>
#include <map>

namespace oruk {

namespace {

// A column the table lacks reads as an empty string instead of failing.
std::string Column(const QSqlQuery& q, const QSqlRecord& rec, const QString& name) {
    const int i = rec.indexOf(name);
    return i < 0 ? std::string() : ToStd(q.value(i));
}

Program ReadProgram(const QSqlQuery& q) {
    const QSqlRecord rec = q.record();
    Program p;
    p.MKey = q.value(rec.indexOf("MKEY")).toInt();
    p.ProNo = Column(q, rec, "ProNo");
    p.ProName = Column(q, rec, "ProName");
    p.ProData = Column(q, rec, "ProData");
    const QByteArray pict = q.value(rec.indexOf("ProPict")).toByteArray();
    p.ProPict.assign(pict.constData(), static_cast<std::size_t>(pict.size()));
    p.ProScal = q.value(rec.indexOf("ProScal")).toInt() != 0;
    p.PrtFG = q.value(rec.indexOf("PrtFG")).toInt() != 0;
    p.ProFN = Column(q, rec, "ProFN");
    // The indices 1 to 4, 1 to 3 and 1 to 5 match the column name suffixes.
    for (int k = 1; k <= 4; ++k) {
        p.ProScrp[k] = Column(q, rec, QString("ProScrp%1").arg(k));
        p.ProPrg[k] = Column(q, rec, QString("ProPrg%1").arg(k));
        p.ProParm[k] = Column(q, rec, QString("ProParm%1").arg(k));
    }
    for (int k = 1; k <= 3; ++k)
        p.ProMed[k] = Column(q, rec, QString("ProMed%1").arg(k));
    for (int k = 1; k <= 5; ++k)
        p.ProHel[k] = Column(q, rec, QString("ProHel%1").arg(k));
    return p;
}

// Reads by position, so each query feeding it must select kConditionColumns in this order.
Condition ReadCondition(const QSqlQuery& q) {
    Condition c;
    c.MKey = q.value(0).toInt();
    c.ProNo = ToStd(q.value(1));
    c.ProSubN = ToStd(q.value(2));
    c.ProNote = ToStd(q.value(3));
    c.ProCond = ToStd(q.value(4));
    c.ProAnd = ToStd(q.value(5));
    c.ProAGL = q.value(6).toInt();
    c.ProAGH = q.value(7).toInt();
    c.ProEng = q.value(8).toDouble();
    c.ProFlg = q.value(9).toInt() != 0;
    return c;
}

const char* const kConditionColumns =
    "MKEY, ProNo, ProSubN, ProNote, ProCond, ProAnd, ProAGL, ProAGH, ProEng, ProFlg";

const char* const kGroupListSql = "SELECT MKEY, ProGrp, ProName FROM MEProGP ORDER BY ProGrp, MKEY";

// Seventeen placeholders, in the same order as ProgramValues; the number is not among them.
QString ProgramSetList() {
    QString set = "ProName = ?, ProData = ?, ProPict = ?, ProScal = ?, ProFN = ?";
    for (const char* g : {"ProScrp", "ProPrg", "ProParm"})
        for (int k = 1; k <= 4; ++k)
            set += QString(", %1%2 = ?").arg(g).arg(k);
    return set;
}

QVariantList ProgramValues(const Program& p) {
    // An empty picture is bound as a null typed as bytes, not as an empty string.
    QVariant pict{QMetaType(QMetaType::QByteArray)};
    if (!p.ProPict.empty())
        pict = QByteArray(p.ProPict.data(), static_cast<qsizetype>(p.ProPict.size()));
    QVariantList v{ToQ(p.ProName), ToQ(p.ProData), pict, p.ProScal ? 1 : 0, ToQ(p.ProFN)};
    for (const auto* group : {&p.ProScrp, &p.ProPrg, &p.ProParm})
        for (int k = 1; k <= 4; ++k)
            v << ToQ((*group)[k]);
    return v;
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Reads the 1-based position as a digit. A position past the end or a non-digit gives 0, so "12"
// at position 3 gives 0.
int Digit(const std::string& mask, int position) {
    if (static_cast<int>(mask.size()) < position)
        return 0;
    const char c = mask[static_cast<std::size_t>(position - 1)];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

} // namespace

// Positions 1 to 22 each take one digit. A ticked range at position 1 stores 4 plus the
// comparison, with none counting as 0, so choice 2 gives '6'. Positions 3 and 5 keep only the
// first box. The others add 1 for the first box and 2 for the second, so both give '3'. Position
// 23 holds the age bits and position 24 holds the sex: 0 none, 1, or 2 for female.
ConditionMasks EncodeConditionBoxes(const ConditionBoxes& b) {
    std::string cond(24, '0'), all(24, '0');
    for (int p = 1; p <= 22; ++p) {
        int d = 0;
        if (p == 1 && b.Range)
            d = 4 + (b.RangeChoice < 0 ? 0 : b.RangeChoice);
        else if (p == 3 || p == 5)
            d = b.First[p] ? 1 : 0;
        else
            d = (b.First[p] ? 1 : 0) + (b.Second[p] ? 2 : 0);
        cond[static_cast<std::size_t>(p - 1)] = static_cast<char>('0' + d);
        all[static_cast<std::size_t>(p - 1)] = b.Item[p] ? '1' : '0';
    }
    cond[22] = static_cast<char>('0' + (b.AgeAtLeast ? 1 : 0) + (b.AgeAtMost ? 2 : 0));
    cond[23] = b.SexCondition ? (b.Female ? '2' : '1') : '0';
    return {cond, all};
}

ConditionBoxes DecodeConditionMasks(const std::string& proCond, const std::string& proAnd) {
    ConditionBoxes b;
    for (int p = 1; p <= 22; ++p) {
        // A ProAnd shorter than the position leaves that item unticked.
        b.Item[p] = static_cast<int>(proAnd.size()) >= p && proAnd[static_cast<std::size_t>(p - 1)] == '1';
        const int d = Digit(proCond, p);
        // On position 1, only digits 4 to 6 mean a range; any other digit is read as the first and
        // second bits.
        if (p == 1 && d >= 4 && d <= 6) {
            b.Range = true;
            b.RangeChoice = d - 4;
        } else if (p == 3 || p == 5) {
            b.First[p] = d != 0;
        } else {
            b.First[p] = (d & 1) != 0;
            b.Second[p] = (d & 2) != 0;
        }
    }
    const int age = Digit(proCond, 23);
    b.AgeAtLeast = (age & 1) != 0;
    b.AgeAtMost = (age & 2) != 0;
    const int sex = Digit(proCond, 24);
    // Any sex digit other than 1 or 2 means no sex condition.
    b.SexCondition = sex == 1 || sex == 2;
    b.Female = sex == 2;
    return b;
}

// Returns the first field over its limit, in the order number, name, then the function texts. Only
// the number is trimmed before counting.
std::optional<FieldTooLong> ProgramFieldTooLong(const Program& p) {
    if (CharacterCount(Trim(p.ProNo)) > kProNoLength)
        return FieldTooLong{"療程編號", kProNoLength};
    if (CharacterCount(p.ProName) > kProNameLength)
        return FieldTooLong{"療程名稱", kProNameLength};
    for (const auto& [texts, caption] : {std::pair{&p.ProScrp, "說明"}, std::pair{&p.ProPrg, "執行功能程式"},
                                         std::pair{&p.ProParm, "參數與檔案"}})
        for (int k = 1; k <= 4; ++k)
            if (CharacterCount((*texts)[k]) > kFunctionTextLength)
                return FieldTooLong{caption, kFunctionTextLength};
    return std::nullopt;
}

std::optional<FieldTooLong> ConditionFieldTooLong(const Condition& c) {
    if (CharacterCount(c.ProSubN) > kProSubNLength)
        return FieldTooLong{"條件名稱", kProSubNLength};
    if (CharacterCount(c.ProNote) > kProNoteLength)
        return FieldTooLong{"條件說明", kProNoteLength};
    return std::nullopt;
}

std::string DuplicateProgramMessage(const std::string& name) {
    return "您所輸入的群組編號已經與另一群組 [ " + Trim(name) + " ] 重覆!!請重新指定另一個編號。";
}

std::vector<Program> ProgramLibrary::Read(const QString& where, const QVariantList& params,
                                          const QString& order) {
    // where and order are pasted into the SQL and params are bound to its placeholders; order may
    // carry a LIMIT.
    QSqlQuery q = db_.Exec("SELECT * FROM MEPRO" + (where.isEmpty() ? QString() : " WHERE " + where) +
                               " ORDER BY " + order,
                           params);
    std::vector<Program> rows;
    while (q.next())
        rows.push_back(ReadProgram(q));
    return rows;
}

QString ProgramLibrary::NumberIs() const {
    // A case-insensitive comparison with one placeholder, in the form db_ gives for the ProNo
    // column.
    return db_.NoCase("ProNo") + " = " + db_.NoCaseParam();
}

QString ProgramLibrary::ProgramListSql() const {
    return "SELECT MKEY, ProNo, ProName FROM MEPRO ORDER BY " + db_.NoCase("ProNo") + ", MKEY";
}

std::vector<Program> ProgramLibrary::Programs() {
    return Read({}, {}, db_.NoCase("ProNo") + ", MKEY");
}
std::vector<Program> ProgramLibrary::ProgramsInMatchOrder() {
    return Read({}, {}, db_.NoCase("ProNo") + ", MKEY");
}

std::optional<Program> ProgramLibrary::FindProgram(const std::string& proNo) {
    // Looks up by the folded-number column, so any spelling that folds the same finds the program;
    // among equals the lowest MKEY wins.
    auto rows = Read(QString(kProgramKeyColumn) + " = ?", {ToQ(FoldedNumber(proNo))}, "MKEY LIMIT 1");
    return rows.empty() ? std::nullopt : std::optional<Program>(rows.front());
}

std::optional<Program> ProgramLibrary::FindProgramByKey(int mkey) {
    auto rows = Read("MKEY = ?", {mkey}, "MKEY");
    return rows.empty() ? std::nullopt : std::optional<Program>(rows.front());
}

std::optional<Program> ProgramLibrary::FindProgramByName(const std::string& proName) {
    auto rows = Read("ProName = ?", {ToQ(proName)}, db_.NoCase("ProNo") + ", MKEY LIMIT 1");
    return rows.empty() ? std::nullopt : std::optional<Program>(rows.front());
}

int ProgramLibrary::ProgramCount() {
    return db_.Scalar("SELECT count(*) FROM MEPRO").toInt();
}

ProgramChangeResult ProgramLibrary::AddProgram(const Program& p) {
    const std::string no = Trim(p.ProNo);
    // Checks run cheapest first: blank number, then lengths, then NumberRefusal, and only then the
    // database. The duplicate check runs inside the transaction, together with the insert.
    if (no.empty())
        return {ProgramChange::EmptyNumber, {}, 0, {}, {}};
    if (const auto tooLong = ProgramFieldTooLong(p))
        return {ProgramChange::TooLong, {}, 0, *tooLong, {}};
    if (auto why = NumberRefusal(no))
        return {ProgramChange::Refused, {}, 0, {}, std::move(*why)};
    DbTransaction tx(db_);
    if (const auto other = FindProgram(no))
        return {ProgramChange::Duplicate, Trim(other->ProName), 0, {}, {}};
    QString cols = QString("ProNo, %1, ProName, ProData, ProPict, ProScal, ProFN").arg(kProgramKeyColumn),
            marks = "?, ?, ?, ?, ?, ?, ?";
    for (const char* g : {"ProScrp", "ProPrg", "ProParm"})
        for (int k = 1; k <= 4; ++k) {
            cols += QString(", %1%2").arg(g).arg(k);
            marks += ", ?";
        }
    const int mkey =
        db_.InsertReturningKey("INSERT INTO MEPRO (" + cols + ") VALUES (" + marks + ") RETURNING MKEY",
                               QVariantList{ToQ(no), ToQ(FoldedNumber(no))} + ProgramValues(p));
    tx.Commit();
    return {ProgramChange::Done, {}, mkey, {}, {}};
}

ProgramChangeResult ProgramLibrary::ChangeProgram(const Program& p) {
    // The number is not written here: only the other texts must fit.
    Program texts = p;
    texts.ProNo.clear();
    if (const auto tooLong = ProgramFieldTooLong(texts))
        return {ProgramChange::TooLong, {}, 0, *tooLong, {}};
    DbTransaction tx(db_);
    const int n = db_.Exec("UPDATE MEPRO SET " + ProgramSetList() + " WHERE MKEY = ?",
                           ProgramValues(p) + QVariantList{p.MKey})
                      .numRowsAffected();
    if (n == 0)
        return {ProgramChange::NotFound, {}, 0, {}, {}};
    tx.Commit();
    return {ProgramChange::Done, {}, p.MKey, {}, {}};
}

// Returns how many rows were removed: 0 when the key is unknown, 1 when another program shares the
// number, and otherwise the program plus its conditions.
int ProgramLibrary::DeleteProgram(int mkey) {
    DbTransaction tx(db_);
    const auto program = FindProgramByKey(mkey);
    if (!program)
        return 0;
    const std::string key = FoldedNumber(program->ProNo);
    // Conditions name their program by number only: while another program (an import may have
    // brought one) has the same number they are its conditions too, and stay.
    const bool shared =
        db_.Scalar(QString("SELECT count(*) FROM MEPRO WHERE %1 = ? AND MKEY <> ?").arg(kProgramKeyColumn),
                   {ToQ(key), mkey})
            .toInt() > 0;
    if (shared) {
        db_.Exec("DELETE FROM MEPRO WHERE MKEY = ?", {mkey});
        tx.Commit();
        return 1;
    }
    // Its conditions under any form of the number go with it, as the matching links them.
    std::vector<int> conditionKeys;
    // Every condition is scanned and folded in code, as folding is done by FoldedNumber and not by
    // SQL. finish() releases the query before the deletes run.
    QSqlQuery all = db_.Exec("SELECT MKEY, ProNo FROM MEPRDT");
    while (all.next())
        if (FoldedNumber(ToStd(all.value(1))) == key)
            conditionKeys.push_back(all.value(0).toInt());
    all.finish();
    for (int conditionKey : conditionKeys)
        db_.Exec("DELETE FROM MEPRDT WHERE MKEY = ?", {conditionKey});
    const int conditions = static_cast<int>(conditionKeys.size());
    db_.Exec("DELETE FROM MEPRO WHERE MKEY = ?", {program->MKey});
    tx.Commit();
    return conditions + 1;
}

std::vector<Condition> ProgramLibrary::Conditions(const std::string& proNo) {
    QSqlQuery q =
        db_.Exec(QString("SELECT %1 FROM MEPRDT WHERE %2 ORDER BY MKEY").arg(kConditionColumns, NumberIs()),
                 {ToQ(Trim(proNo))});
    std::vector<Condition> rows;
    while (q.next())
        rows.push_back(ReadCondition(q));
    return rows;
}

std::optional<Condition> ProgramLibrary::FindCondition(int mkey) {
    QSqlQuery q = db_.Exec(QString("SELECT %1 FROM MEPRDT WHERE MKEY = ?").arg(kConditionColumns), {mkey});
    if (!q.next())
        return std::nullopt;
    return ReadCondition(q);
}

int ProgramLibrary::ConditionCount(const std::string& proNo) {
    return db_.Scalar("SELECT count(*) FROM MEPRDT WHERE " + NumberIs(), {ToQ(Trim(proNo))}).toInt();
}

std::optional<int> ProgramLibrary::AddCondition(const std::string& proNo, const Condition& c) {
    if (ConditionFieldTooLong(c))
        return std::nullopt;
    DbTransaction tx(db_);
    // Unknown numbers and over-long texts give nullopt. The new row takes the program's stored
    // number, not the form passed in.
    const auto program = FindProgram(proNo);
    if (!program)
        return std::nullopt;
    const int mkey = db_.InsertReturningKey(
        "INSERT INTO MEPRDT (ProNo, ProSubN, ProNote, ProCond, ProAnd, ProAGL, ProAGH, ProEng, "
        "ProFlg) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING MKEY",
        {ToQ(program->ProNo), ToQ(c.ProSubN), ToQ(c.ProNote), ToQ(c.ProCond), ToQ(c.ProAnd), c.ProAGL,
         c.ProAGH, c.ProEng, c.ProFlg ? 1 : 0});
    tx.Commit();
    return mkey;
}

bool ProgramLibrary::ChangeCondition(const Condition& c) {
    if (ConditionFieldTooLong(c))
        return false;
    DbTransaction tx(db_);
    const int n = db_.Exec("UPDATE MEPRDT SET ProSubN = ?, ProNote = ?, ProCond = ?, ProAnd = ?, ProAGL = ?, "
                           "ProAGH = ?, ProEng = ?, ProFlg = ? WHERE MKEY = ?",
                           {ToQ(c.ProSubN), ToQ(c.ProNote), ToQ(c.ProCond), ToQ(c.ProAnd), c.ProAGL, c.ProAGH,
                            c.ProEng, c.ProFlg ? 1 : 0, c.MKey})
                      .numRowsAffected();
    // Commits even when no row matched; the result is then false. The condition's number is never
    // changed.
    tx.Commit();
    return n > 0;
}

bool ProgramLibrary::DeleteCondition(int mkey) {
    DbTransaction tx(db_);
    const int n = db_.Exec("DELETE FROM MEPRDT WHERE MKEY = ?", {mkey}).numRowsAffected();
    tx.Commit();
    return n > 0;
}

std::vector<ProgramGroup> ProgramLibrary::Groups() {
    std::vector<ProgramGroup> groups;
    QSqlQuery q = db_.Exec(kGroupListSql);
    while (q.next())
        groups.push_back({q.value(0).toInt(), ToStd(q.value(1)), ToStd(q.value(2))});
    return groups;
}

// An unknown key falls back to the first group in list order. The fallback recurses once with
// nullopt, so nullopt results only when the table is empty.
std::optional<ProgramGroup> ProgramLibrary::FindGroup(std::optional<int> mkey) {
    QSqlQuery q = mkey ? db_.Exec("SELECT MKEY, ProGrp, ProName FROM MEProGP WHERE MKEY = ?", {*mkey})
                       : db_.Exec(QString(kGroupListSql) + " LIMIT 1");
    if (q.next())
        return ProgramGroup{q.value(0).toInt(), ToStd(q.value(1)), ToStd(q.value(2))};
    return mkey ? FindGroup(std::nullopt) : std::nullopt;
}

std::vector<ProgramForMatching> ProgramLibrary::ForMatching() {
    std::vector<ProgramForMatching> out;
    // Several programs may share a folded number, so each key maps to every index that has it.
    std::map<std::string, std::vector<std::size_t>> byNumber; // conditions join programs by the folded number
    QSqlQuery q = db_.Exec(ProgramListSql());
    while (q.next()) {
        ProgramForMatching p;
        p.MKey = q.value(0).toInt();
        p.ProNo = ToStd(q.value(1));
        p.ProName = ToStd(q.value(2));
        byNumber[FoldedNumber(p.ProNo)].push_back(out.size());
        out.push_back(std::move(p));
    }
    QSqlQuery c = db_.Exec(QString("SELECT %1 FROM MEPRDT ORDER BY MKEY").arg(kConditionColumns));
    while (c.next()) {
        const Condition row = ReadCondition(c);
        const auto it = byNumber.find(FoldedNumber(row.ProNo));
        // Conditions whose number matches no program are dropped.
        if (it == byNumber.end())
            continue;
        ProgramCondition pc;
        pc.ProCond = row.ProCond;
        pc.ProAnd = row.ProAnd;
        pc.ProFlg = row.ProFlg;
        pc.ProEng = row.ProEng;
        pc.ProAGL = row.ProAGL;
        pc.ProAGH = row.ProAGH;
        // Every program with that number shows the condition, as the detail link does.
        for (std::size_t index : it->second)
            out[index].Conditions.push_back(pc);
    }
    return out;
}

QSqlQuery ProgramLibrary::ProgramList() {
    return db_.OpenList(ProgramListSql());
}

QSqlQuery ProgramLibrary::ConditionList(const std::string& proNo) {
    // Matches the number exactly as given, without trimming or folding.
    return db_.OpenList("SELECT MKEY, ProFlg, ProSubN, ProNote FROM MEPRDT WHERE ProNo = ? ORDER BY MKEY",
                        {ToQ(proNo)});
}

QSqlQuery ProgramLibrary::GroupList() {
    return db_.OpenList(kGroupListSql);
}

// The row's zero-based index in ProgramListSql's order, found by counting rows that sort before
// it. With A(1), B(5) and B(7), key 7 gives 1 + 1 = 2. An unknown key gives nullopt.
std::optional<int> ProgramLibrary::ProgramPosition(int mkey) {
    const QVariant no = db_.Scalar("SELECT ProNo FROM MEPRO WHERE MKEY = ?", {mkey});
    if (!no.isValid())
        return std::nullopt;
    // The list's own order: the number (in the column's collation), then the key.
    return db_
        .Scalar("SELECT count(*) FROM MEPRO WHERE " + db_.NoCase("ProNo") + " < " + db_.NoCaseParam() +
                    " OR (" + NumberIs() + " AND MKEY < ?)",
                {no, no, mkey})
        .toInt();
}

// In one transaction it updates the program's treatment text and picture, then inserts a condition
// when MKey is 0 or updates it otherwise. A missing program or an update that hits no row returns
// nullopt without committing. A new condition takes the program's stored number, bound last to
// match the column list.
std::optional<int> ProgramLibrary::SaveConditionEdit(const Program& p, const Condition& c) {
    if (ConditionFieldTooLong(c))
        return std::nullopt;
    DbTransaction tx(db_);
    const QVariant no = db_.Scalar("SELECT ProNo FROM MEPRO WHERE MKEY = ?", {p.MKey});
    if (!no.isValid())
        return std::nullopt;
    QVariant pict{QMetaType(QMetaType::QByteArray)};
    if (!p.ProPict.empty())
        pict = QByteArray(p.ProPict.data(), static_cast<qsizetype>(p.ProPict.size()));
    db_.Exec("UPDATE MEPRO SET ProData = ?, ProPict = ?, ProScal = ? WHERE MKEY = ?",
             {ToQ(p.ProData), pict, p.ProScal ? 1 : 0, p.MKey});
    const QVariantList values{ToQ(c.ProSubN), ToQ(c.ProNote), ToQ(c.ProCond), ToQ(c.ProAnd),
                              c.ProAGL,       c.ProAGH,       c.ProEng,       c.ProFlg ? 1 : 0};
    int key = c.MKey;
    if (c.MKey == 0) {
        key = db_.InsertReturningKey(
            "INSERT INTO MEPRDT (ProSubN, ProNote, ProCond, ProAnd, ProAGL, ProAGH, ProEng, "
            "ProFlg, ProNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING MKEY",
            values + QVariantList{no});
    } else if (db_.Exec("UPDATE MEPRDT SET ProSubN = ?, ProNote = ?, ProCond = ?, ProAnd = ?, ProAGL = ?, "
                        "ProAGH = ?, ProEng = ?, ProFlg = ? WHERE MKEY = ?",
                        values + QVariantList{c.MKey})
                   .numRowsAffected() == 0) {
        return std::nullopt;
    }
    tx.Commit();
    return key;
}

} // namespace oruk
