#include "core/PrivacyFile.h"

#include "core/FileOps.h"

#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace oruk {

namespace {

// A switch file is a few bytes; a larger one is not ours and is not read through.
constexpr std::size_t kReadLimit = 64;

} // namespace

bool ReadPrivacyFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string content;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[kReadLimit + 1];
        ssize_t n;
        do {
            n = ::read(fd, buf, sizeof buf);
        } while (n < 0 && errno == EINTR);
        if (n > 0 && static_cast<std::size_t>(n) <= kReadLimit)
            content.assign(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return QString::fromStdString(content).trimmed() == QStringLiteral("1");
}

bool WritePrivacyFile(const std::filesystem::path& file, bool on) {
    if (!MayWriteFile(file))
        return false;
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(on ? QByteArrayLiteral("1\r\n") : QByteArrayLiteral("0\r\n"));
    std::string error; // the caller's message says the choice is not remembered
    return CommitSaveFile(out, error);
}

} // namespace oruk
