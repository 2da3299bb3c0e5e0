/*
 * Produces the masked forms of a subject's name, phones, address and e-mail for privacy mode. Each
 * masker converts the UTF-8 text to a trimmed QString and splits it into grapheme clusters, so a
 * character made of several code points counts once. SubjectAsShown applies the maskers field by
 * field to a copy of the subject.
 */
#include "core/PrivacyMask.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <vector>

namespace oruk {

namespace {

// The text's user-perceived characters, each as its own piece of text.
std::vector<QString> Characters(const QString& text) {
    // Each boundary the finder reports ends one piece that began at the previous boundary, so the
    // pieces join back into the whole text.
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

std::string Marks(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += kPrivacyMark;
    return out;
}

// Only a grapheme of one UTF-16 unit can count as a digit; QChar::isDigit also accepts decimal
// digits of other scripts.
bool IsDigit(const QString& character) {
    return character.size() == 1 && character[0].isDigit();
}

QString Trimmed(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
}

} // namespace

std::string MaskName(std::string_view name) {
    const std::vector<QString> chars = Characters(Trimmed(name));
    if (chars.empty())
        return {};
    // A one-character name gets zero marks and so comes back unchanged.
    return chars.front().toStdString() + Marks(chars.size() - 1);
}

std::string MaskPhone(std::string_view phone) {
    const std::vector<QString> chars = Characters(Trimmed(phone));
    if (chars.empty())
        return {};
    std::vector<QString> digits;
    for (const QString& c : chars)
        if (IsDigit(c))
            digits.push_back(c);
    // The mark count is fixed at four, whatever the number of digits or separators.
    std::string out = Marks(4);
    // Only the last three digits may show, and only when there is more than them.
    if (digits.size() > 3)
        for (std::size_t i = digits.size() - 3; i < digits.size(); ++i)
            out += digits[i].toStdString();
    return out;
}

std::string MaskHidden(std::string_view text) {
    return Trimmed(text).isEmpty() ? std::string() : Marks(4);
}

SubjectInfo SubjectAsShown(const SubjectInfo& subject, bool privacy) {
    if (!privacy)
        return subject;
    // Only these six fields change in the copy; every other field passes through unchanged.
    SubjectInfo s = subject;
    s.Name = MaskName(s.Name);
    s.Tel = MaskPhone(s.Tel);
    s.Tel2 = MaskPhone(s.Tel2);
    s.Tel3 = MaskPhone(s.Tel3);
    s.Addr = MaskHidden(s.Addr);
    s.Email = MaskHidden(s.Email);
    return s;
}

} // namespace oruk
