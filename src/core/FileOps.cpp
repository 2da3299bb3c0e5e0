/*
 * Provides durable file writes, case-insensitive name lookup and path checks on a POSIX system. A
 * write goes to a temporary file, is flushed and fsynced, and is then renamed onto the target.
 * CommitSaveFile does this through QSaveFile, and CopyFileAtomically does it by hand with a
 * temporary file in the target's directory. Failures become errno values and then operator words
 * through WriteErrorWords. MoveNoReplace uses the case-insensitive lookup and carries a database's
 * -journal file along with it.
 */
#include "core/FileOps.h"

#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oruk {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// write may store fewer bytes than asked, so the loop continues from where it stopped. EINTR is
// retried, any other failure returns its errno, and 0 means everything was written.
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The errno behind a QSaveFile's error: Qt keeps only its kind and the system's text.
int ErrnoOf(const QSaveFile& file) {
    // A ResourceError is taken as a full disk. Otherwise the errno is recovered by matching Qt's
    // text against strerror of each listed value, and 0 means no match.
    if (file.error() == QFileDevice::ResourceError)
        return ENOSPC;
    for (int e : {ENOSPC, EDQUOT, EIO, EROFS, EACCES, EPERM, EFBIG}) {
        if (file.errorString() == QString::fromLocal8Bit(std::strerror(e)))
            return e;
    }
    return 0;
}

// A short write leaves Qt without the system's reason; one more byte at the end of the temporary
// file (dropped anyway) asks the disk for it.
int ProbeWriteError(int fd) {
    const char byte = 0;
    // The seek to the end makes the probe byte extend the written data rather than overwrite it.
    // The result is 0 when the write succeeds or the handle is invalid.
    if (fd >= 0 && ::lseek(fd, 0, SEEK_END) >= 0 && ::write(fd, &byte, 1) < 0)
        return errno;
    return 0;
}

} // namespace

std::string WriteErrorWords(int error) {
    std::string words;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        words = "磁碟已滿";
        break;
    case EROFS:
        words = "磁碟只能讀取，不能寫入";
        break;
    case EACCES:
    case EPERM:
        words = "沒有寫入這個位置的權限";
        break;
    case EIO:
        words = "磁碟發生讀寫錯誤";
        break;
    default:
        words = "檔案無法寫入";
        break;
    }
    // The system's own text follows in parentheses: ENOSPC gives the full-disk words and then
    // strerror(ENOSPC).
    return words + " (" + std::strerror(error) + ")";
}

std::string SaveFileErrorWords(const QSaveFile& file) {
    const int e = ErrnoOf(file);
    return e != 0 ? WriteErrorWords(e) : "檔案無法寫入 (" + file.errorString().toStdString() + ")";
}

bool CommitSaveFile(QSaveFile& file, std::string& error) {
    // A failure of 0 means no cause is known yet. The probe then asks the disk, and only if that
    // also finds nothing does the message fall back to Qt's text. Every path through fail drops
    // the temporary file.
    const auto fail = [&](int failure) {
        if (failure == 0)
            failure = ProbeWriteError(file.handle());
        error = failure != 0 ? WriteErrorWords(failure) : SaveFileErrorWords(file);
        file.cancelWriting();
        return false;
    };
    if (file.error() != QFileDevice::NoError)
        return fail(ErrnoOf(file));
    // errno is cleared first, so a value left over from an earlier call is not taken as the
    // flush's cause.
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(errno != 0 ? errno : ErrnoOf(file));
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // empty or partial file.
    if (::fsync(file.handle()) != 0)
        return fail(errno);
    if (file.commit())
        return true;
    // The rename failed; commit() has dropped the temporary file.
    error = SaveFileErrorWords(file);
    return false;
}

bool WriteSmallTextFile(const fs::path& file, const std::string& content) {
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The write's result is not checked here: a failed write leaves the save file's error set, and
    // CommitSaveFile checks that first.
    out.write(content.data(), static_cast<qint64>(content.size()));
    std::string error;
    return CommitSaveFile(out, error);
}

std::optional<fs::path> FindFileNoCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    const fs::path exact = dir / name;
    // The exact name is tried before scanning the directory. An error while iterating, such as a
    // missing directory, ends the scan with nullopt.
    if (fs::is_regular_file(exact, ec))
        return exact;
    const std::string wanted = Lower(name);
    // Each entry name is lowered the same way as the wanted name, and the first regular file that
    // matches is returned.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            return it->path();
    }
    return std::nullopt;
}

bool FileExistsNoCase(const fs::path& dir, const std::string& name) {
    return FindFileNoCase(dir, name).has_value();
}

fs::path JournalOf(const fs::path& database) {
    return fs::path(database.string() + "-journal");
}

bool MoveNoReplace(const fs::path& dir, const std::string& from, const std::string& to) {
    const auto source = FindFileNoCase(dir, from);
    // The move is refused when the source is missing or when a case variant of the target exists,
    // so no file is ever replaced.
    if (!source || FileExistsNoCase(dir, to))
        return false;
    std::error_code ec;
    // A journal under the target name belongs to no database (there is none of that name): it
    // must not be played back into the file that takes the name.
    RemoveFileForce(JournalOf(dir / to));
    fs::rename(*source, dir / to, ec);
    if (ec)
        return false;
    // The source's journal is moved after the database so it stays paired with it under the new
    // name.
    if (fs::exists(JournalOf(*source), ec))
        fs::rename(JournalOf(*source), JournalOf(dir / to), ec);
    return true;
}

int CopyFileAtomically(const fs::path& from, const fs::path& to) {
    // The rename would replace whatever has the name: only a regular file may be replaced.
    if (!MayWriteFile(to))
        return KindOfPath(to) == PathKind::Directory ? EISDIR : EEXIST;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // Appended, not "." + ...: that form trips a false GCC 12 -Wrestrict warning.
    const fs::path temp = to.parent_path() / std::string(".").append(to.filename().string()).append(".part");
    // O_TRUNC overwrites any .part file left behind by an earlier failed copy.
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    // error keeps the first failure. Later steps run only while it is 0, but both descriptors are
    // still closed.
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0)
            break;
        if ((error = WriteAll(out, buffer, static_cast<std::size_t>(n))) != 0)
            break;
    }
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error == 0 && ::rename(temp.c_str(), to.c_str()) != 0)
        error = errno;
    // On any failure the partial copy is unlinked and the target is left as it was.
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename itself reaches the disk only with its directory.
    const fs::path parent = to.has_parent_path() ? to.parent_path() : fs::path(".");
    if (const int dirFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

bool RemoveFileForce(const fs::path& file) {
    std::error_code ec;
    // symlink_status makes a dangling symlink count as present, so the link itself is removed. A
    // path with nothing there counts as success.
    if (!fs::exists(fs::symlink_status(file, ec)))
        return true;
    // Owner write permission is added before removal. A failure here does not stop the attempt;
    // only remove decides the result.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    return fs::remove(file, ec) && !ec;
}

PathKind KindOfPath(const fs::path& path) {
    struct stat st {};
    // stat follows symlinks, so a link reports the kind of its target.
    if (::stat(path.c_str(), &st) != 0)
        return PathKind::Missing; // nothing there (or unreachable: the write itself then fails and says why)
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (S_ISDIR(st.st_mode))
        return PathKind::Directory;
    if (S_ISFIFO(st.st_mode))
        return PathKind::Fifo;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return PathKind::Device;
    if (S_ISSOCK(st.st_mode))
        return PathKind::Socket;
    return PathKind::Other;
}

const char* PathKindName(PathKind kind) {
    switch (kind) {
    case PathKind::Missing:
        return "missing";
    case PathKind::Regular:
        return "a regular file";
    case PathKind::Directory:
        return "a directory";
    case PathKind::Fifo:
        return "a FIFO";
    case PathKind::Device:
        return "a device";
    case PathKind::Socket:
        return "a socket";
    case PathKind::Other:
        break;
    }
    // PathKind::Other falls through to this generic phrase.
    return "not a regular file";
}

// The absolute path is fully percent-encoded as a file URL, so spaces or a '?' in the name cannot
// be read as part of the appended query.
std::string ReadOnlyUri(const fs::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(fs::absolute(file).string()))
               .toString(QUrl::FullyEncoded)
               .toStdString() +
           "?mode=ro";
}

} // namespace oruk
