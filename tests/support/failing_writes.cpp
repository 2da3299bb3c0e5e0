// A preloaded library (LD_PRELOAD) that makes writes fail the way a full or failing disk does, so
// tests can see what the program does when a write, or the sync after it, goes wrong.
//
// Only files whose path (as /proc/self/fd names it) starts with ORUK_FAIL_PATH_PREFIX are touched;
// without that variable the library changes nothing.
//   ORUK_FAIL_PATH_PREFIX  folder (or file) whose writes fail, e.g. a test's temporary folder
//   ORUK_FAIL_AFTER_BYTES  bytes the process may still write there in all (default 0); the write
//                          that crosses the limit writes up to it, every later one fails
//   ORUK_FAIL_ERRNO        ENOSPC (default), EIO, EDQUOT or a number
//   ORUK_FAIL_MODE         "write" (default): write, pwrite, writev fail past the limit, and so do
//                          fsync and fdatasync once it is reached;
//                          "fsync": every write succeeds but fsync and fdatasync fail once the
//                          limit is reached (an error the disk reports only when asked to sync)
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

struct Config {
    bool active = false;
    bool fsyncOnly = false;
    char prefix[PATH_MAX] = {};
    long long allowed = 0;
    int error = ENOSPC;
};

Config& Conf() {
    static Config config = [] {
        Config c;
        const char* prefix = std::getenv("ORUK_FAIL_PATH_PREFIX");
        if (!prefix || !*prefix)
            return c;
        c.active = true;
        std::snprintf(c.prefix, sizeof c.prefix, "%s", prefix);
        if (const char* n = std::getenv("ORUK_FAIL_AFTER_BYTES"))
            c.allowed = std::atoll(n);
        if (const char* e = std::getenv("ORUK_FAIL_ERRNO")) {
            if (!std::strcmp(e, "EIO"))
                c.error = EIO;
            else if (!std::strcmp(e, "EDQUOT"))
                c.error = EDQUOT;
            else if (!std::strcmp(e, "ENOSPC"))
                c.error = ENOSPC;
            else if (std::atoi(e) > 0)
                c.error = std::atoi(e);
        }
        if (const char* m = std::getenv("ORUK_FAIL_MODE"))
            c.fsyncOnly = !std::strcmp(m, "fsync");
        return c;
    }();
    return config;
}

std::atomic<long long> written{0};

bool Watched(int fd) {
    const Config& c = Conf();
    if (!c.active || fd < 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strncmp(target, c.prefix, std::strlen(c.prefix)) == 0;
}

// How many of size bytes may still be written (all, some or none); sets errno when none.
ssize_t Allowance(size_t size) {
    const Config& c = Conf();
    if (c.fsyncOnly) {
        written += static_cast<long long>(size);
        return static_cast<ssize_t>(size);
    }
    const long long before = written.fetch_add(static_cast<long long>(size));
    const long long left = c.allowed - before;
    if (left <= 0) {
        errno = c.error;
        return -1;
    }
    return static_cast<ssize_t>(static_cast<long long>(size) < left ? static_cast<long long>(size) : left);
}

bool SyncFails(int fd) {
    return Watched(fd) && written.load() >= Conf().allowed;
}

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (count > 0 && Watched(fd)) {
        const ssize_t may = Allowance(count);
        if (may < 0)
            return -1;
        count = static_cast<size_t>(may);
    }
    return real(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (count > 0 && Watched(fd)) {
        const ssize_t may = Allowance(count);
        if (may < 0)
            return -1;
        count = static_cast<size_t>(may);
    }
    return real(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (count > 0 && Watched(fd)) {
        const ssize_t may = Allowance(count);
        if (may < 0)
            return -1;
        count = static_cast<size_t>(may);
    }
    return real(fd, buf, count, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
    static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (Watched(fd)) {
        // Written one piece at a time so the limit can cut inside a piece.
        ssize_t total = 0;
        for (int i = 0; i < iovcnt; ++i) {
            const ssize_t n = write(fd, iov[i].iov_base, iov[i].iov_len);
            if (n < 0)
                return total > 0 ? total : -1;
            total += n;
            if (static_cast<size_t>(n) < iov[i].iov_len)
                break;
        }
        return total;
    }
    return real(fd, iov, iovcnt);
}

int fsync(int fd) {
    static auto real = Next<int (*)(int)>("fsync");
    if (SyncFails(fd)) {
        errno = Conf().error;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = Next<int (*)(int)>("fdatasync");
    if (SyncFails(fd)) {
        errno = Conf().error;
        return -1;
    }
    return real(fd);
}

} // extern "C"
