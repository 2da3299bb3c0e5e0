#include "charts/painter/KeptTexts.h"

namespace oruk {

KeptTexts& KeptTexts::ThisThread() {
    thread_local KeptTexts texts;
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
