#include "core/SettingsFile.h"

#include "core/FileOps.h"
#include "core/SettingsFields.h"
#include "core/TextCipher.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace oruk {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowErrno(const std::string& what, const fs::path& file, int error) {
    throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(error));
}

// Closes a descriptor on every path out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

void WriteAll(int fd, const std::string& data, const fs::path& file) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno("cannot write", file, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// The directory entry of a renamed file is only durable once the directory itself is synced.
void SyncDirectory(const fs::path& dir) {
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd >= 0)
        ::fsync(d.fd);
}

// The file a path names once its symbolic links are followed: a settings file kept elsewhere
// (another disk, a shared folder) and linked into the working directory is written where it lives,
// and the link stays a link.
fs::path FollowLinks(const fs::path& file) {
    fs::path at = file;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec)))
            return at;
        const fs::path target = fs::read_symlink(at, ec);
        if (ec)
            ThrowErrno("cannot follow the link", at, ec.value());
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    throw std::runtime_error("the settings file " + file.string() +
                             " is a link in a loop of links; it was left as it is");
}

} // namespace

std::string SettingsFileText(const Settings& settings) {
    std::string out;
    out.reserve(78 * 48);
    for (const SettingField& field : SettingFields()) {
        out += EncipherText(FormatSetting(settings, field), CipherKey::Settings);
        out += "\r\n";
    }
    return out;
}

Settings ParseSettingsFileText(std::string_view content) {
    Settings settings;
    std::size_t pos = 0;
    for (const SettingField& field : SettingFields()) {
        std::string_view line;
        if (pos < content.size()) {
            // A line ends at CR LF, LF or a CR alone (files edited on older systems).
            std::size_t end = content.find_first_of("\r\n", pos);
            if (end == std::string_view::npos)
                end = content.size();
            line = content.substr(pos, end - pos);
            pos = end + 1;
            if (end < content.size() && content[end] == '\r' && pos < content.size() && content[pos] == '\n')
                ++pos;
        }
        // A line that is not cipher text counts as an empty one: the line's fallback. So does one
        // holding byte 0 or 255: no text this program writes has them, and the cipher (modulo 255)
        // gives either back as the other by the seed of each save, so the value would drift.
        std::optional<std::string> text = DecipherText(line, CipherKey::Settings);
        if (text && text->find_first_of(std::string_view("\0\xFF", 2)) != std::string::npos)
            text.reset();
        ReadSetting(settings, field, text.value_or(std::string{}));
    }
    return settings;
}

std::optional<Settings> ReadSettingsFile(const fs::path& file) {
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer forever.
    Fd in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        ThrowErrno("cannot open", file, errno);
    }
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        ThrowErrno("cannot read", file, errno);
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("the settings file " + file.string() + " is " +
                                 PathKindName(KindOfPath(file)) +
                                 ", not a regular file; it was left as it is");
    if (st.st_size > kSettingsFileSizeLimit)
        throw std::runtime_error(
            "the settings file " + file.string() + " holds " + std::to_string(st.st_size) +
            " bytes, far more than a settings file; it is not one and was left as it is");
    std::string content;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(in.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno("cannot read", file, errno);
        }
        if (n == 0)
            break;
        content.append(buf, static_cast<std::size_t>(n));
        if (content.size() > static_cast<std::size_t>(kSettingsFileSizeLimit))
            throw std::runtime_error("the settings file " + file.string() +
                                     " grew while it was read; it was left as it is");
    }

    return ParseSettingsFileText(content);
}

void WriteSettingsFile(const fs::path& named, const Settings& settings) {
    if (!MayWriteFile(named))
        throw std::runtime_error("the settings file " + named.string() + " is " +
                                 PathKindName(KindOfPath(named)) +
                                 ", not a regular file; it was left as it is");
    const fs::path file = FollowLinks(named);
    const std::string content = SettingsFileText(settings);
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");

    // Keep the permissions of the file being replaced; a new file gets 0666 less the umask.
    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0;

    static std::atomic<unsigned> counter{0};
    fs::path temp;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
        // Appended, not "." + ...: that form trips a false GCC 12 -Wrestrict warning.
        temp = dir / std::string(".")
                         .append(file.filename().string())
                         .append(".new-")
                         .append(std::to_string(::getpid()))
                         .append("-")
                         .append(std::to_string(counter++));
        out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out.fd < 0 && errno != EEXIST)
            ThrowErrno("cannot create", temp, errno);
    }
    if (out.fd < 0)
        ThrowErrno("cannot create", temp, EEXIST);

    try {
        if (replacing)
            ::fchmod(out.fd, old.st_mode & 07777);
        WriteAll(out.fd, content, temp);
        if (::fsync(out.fd) != 0)
            ThrowErrno("cannot sync", temp, errno);
        const int fd = out.fd;
        out.fd = -1;
        if (::close(fd) != 0)
            ThrowErrno("cannot close", temp, errno);
        if (::rename(temp.c_str(), file.c_str()) != 0)
            ThrowErrno("cannot replace", file, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    SyncDirectory(dir);
}

Settings LoadOrCreateSettings(const fs::path& workDir) {
    const fs::path file = workDir / kSettingsFileName;
    if (auto settings = ReadSettingsFile(file))
        return *settings;
    Settings settings;
    settings.CalibrationDate = TodayShortDate();
    fs::create_directories(workDir);
    WriteSettingsFile(file, settings);
    return settings;
}

} // namespace oruk
