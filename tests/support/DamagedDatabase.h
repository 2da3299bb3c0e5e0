#pragma once

// Main databases with records, and copies of them damaged on purpose.

#include "db/DbSession.h"

#include <QString>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace oruk::test {

// Subjects "DMG-0000" … with `perSubject` measurements each: enough rows to span many pages.
inline void FillMain(DbSession& db, int subjects, int perSubject) {
    db.Exec("BEGIN");
    for (int s = 0; s < subjects; ++s) {
        const QString no = QString("DMG-%1").arg(s, 4, 10, QChar('0'));
        db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES (?, ?)", {no, QString("Name %1").arg(s)});
        for (int m = 0; m < perSubject; ++m) {
            QString cols = "CUSTNO, MEDATE", marks = "?, ?";
            QVariantList values{no, 46000.0 + m};
            for (int p = 1; p <= 24; ++p) {
                cols += QString(", ME%1").arg(p);
                marks += ", ?";
                values << 40.0 + p + m;
            }
            db.Exec("INSERT INTO MEDATA (" + cols + ") VALUES (" + marks + ")", values);
        }
    }
    db.Exec("COMMIT");
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

enum class Damage {
    PageHeader, // the header of a page holding a subject's row is overwritten
    RecordByte, // one letter of a subject number changes: every page stays well formed, only the
                // index entry no longer matches its row
};

// Damages the file where `marker` (a subject number) is stored.
inline void DamageFile(const std::filesystem::path& file, Damage damage, const std::string& marker) {
    std::string bytes = ReadBytes(file);
    const std::size_t at = bytes.find(marker);
    if (at == std::string::npos || bytes.size() < 100)
        throw std::runtime_error("marker not in the file");
    std::size_t pageSize =
        (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    if (pageSize == 1)
        pageSize = 65536;
    if (damage == Damage::RecordByte) {
        bytes[at + marker.size() - 1] = bytes[at + marker.size() - 1] == '9' ? '8' : '9';
    } else {
        const std::size_t page = at / pageSize;
        if (page == 0)
            throw std::runtime_error("marker on the first page");
        for (std::size_t i = 0; i < 8; ++i)
            bytes[page * pageSize + i] = static_cast<char>(0xEE);
    }
    WriteBytes(file, bytes);
}

} // namespace oruk::test
