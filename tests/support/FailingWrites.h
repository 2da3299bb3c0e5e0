#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace oruk {

// The environment of a child process whose writes under folder fail with error (a name such as
// "ENOSPC" or "EIO") once it has written afterBytes there; mode "fsync" lets every write through and
// fails the sync instead. See tests/support/failing_writes.cpp.
inline QProcessEnvironment FailingWritesEnvironment(QProcessEnvironment env, const QString& folder,
                                                    long long afterBytes, const QString& error = "ENOSPC",
                                                    const QString& mode = "write") {
    env.insert("LD_PRELOAD", ORUK_FAILING_WRITES_PATH);
    env.insert("ORUK_FAIL_PATH_PREFIX", folder);
    env.insert("ORUK_FAIL_AFTER_BYTES", QString::number(afterBytes));
    env.insert("ORUK_FAIL_ERRNO", error);
    env.insert("ORUK_FAIL_MODE", mode);
    // A sanitized build wants its runtime first among the libraries; the shim comes before it. Qt's
    // PNG writer drops its buffer when libpng gives up on a failed write, which is the failure made
    // here on purpose: leaks are not checked in these children (memory errors still are).
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS",
               (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0:detect_leaks=0");
    return env;
}

} // namespace oruk
