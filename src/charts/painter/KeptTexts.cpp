/*
 * Gives each thread its own store of text layouts, keyed by everything that decides the glyphs,
 * and caps the store by clearing it whole when it fills.
 */
#include "charts/painter/KeptTexts.h"

#include <QCoreApplication>
#include <QThread>

namespace oruk {

namespace {
void ClearApplicationThread() {
    KeptTexts::ThisThread().Clear();
}
} // namespace

// The application thread registers a post routine once, so its store is emptied when the
// application object is destroyed.
KeptTexts& KeptTexts::ThisThread() {
    thread_local KeptTexts texts;
    thread_local bool clearedWithApplication = false;
    if (!clearedWithApplication && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        qAddPostRoutine(ClearApplicationThread);
        clearedWithApplication = true;
    }
    return texts;
}

KeptTexts::Layout* KeptTexts::Find(const Key& key) {
    auto it = layouts_.find(key);
    return it == layouts_.end() ? nullptr : &it->second;
}

KeptTexts::Layout& KeptTexts::Keep(const Key& key, Layout layout) {
    if (layouts_.size() >= kMaxTexts)
        layouts_.clear();
    return layouts_.insert_or_assign(key, std::move(layout)).first->second;
}

} // namespace oruk
