/*
 * Keeps antialiased shape pictures in two least-recently-used orders under one mutex. seen_
 * remembers keys met once, and kept_ holds pictures together with their byte total. Look only
 * reports a sighting: on a second sighting the key leaves seen_, and the caller is expected to
 * draw the picture and hand it to Keep.
 */
#include "charts/painter/ShapeSprites.h"

namespace oruk {

ShapeSprites& ShapeSprites::Shared() {
    static ShapeSprites sprites;
    return sprites;
}

void ShapeSprites::Touch(std::list<Key>& order, std::list<Key>::iterator it) {
    order.splice(order.begin(), order, it);
}

ShapeSprites::Sighting ShapeSprites::Look(const Key& key, QImage& sprite) {
    std::lock_guard lock(mutex_);
    if (auto it = kept_.find(key); it != kept_.end()) {
        Touch(keptOrder_, it->second.use);
        sprite = it->second.sprite;
        return Sighting::Kept;
    }
    // A second sighting forgets the key, so if Keep is not called afterwards the next sighting
    // counts as First again.
    if (auto it = seen_.find(key); it != seen_.end()) {
        seenOrder_.erase(it->second);
        seen_.erase(it);
        return Sighting::Second;
    }
    seenOrder_.push_front(key);
    seen_[key] = seenOrder_.begin();
    // When seen_ exceeds kMaxSeen, the least recently seen key at the back is dropped.
    if (seen_.size() > kMaxSeen) {
        seen_.erase(seenOrder_.back());
        seenOrder_.pop_back();
    }
    return Sighting::First;
}

void ShapeSprites::Keep(const Key& key, const QImage& sprite) {
    const std::size_t size = static_cast<std::size_t>(sprite.sizeInBytes());
    // A quarter of 48 MiB is 12 MiB, so any larger picture is never kept and is drawn afresh each
    // time.
    if (size > kMaxBytes / 4)
        return;
    std::lock_guard lock(mutex_);
    if (kept_.contains(key))
        return;
    keptOrder_.push_front(key);
    kept_[key] = Entry{sprite, keptOrder_.begin()};
    bytes_ += size;
    // Eviction works from the back, the least recently used. The new entry at the front survives
    // because it is at most a quarter of the bound.
    while (bytes_ > kMaxBytes && !keptOrder_.empty()) {
        auto last = kept_.find(keptOrder_.back());
        bytes_ -= static_cast<std::size_t>(last->second.sprite.sizeInBytes());
        kept_.erase(last);
        keptOrder_.pop_back();
    }
}

void ShapeSprites::Clear() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    keptOrder_.clear();
    seen_.clear();
    seenOrder_.clear();
    bytes_ = 0;
}

std::size_t ShapeSprites::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

} // namespace oruk
