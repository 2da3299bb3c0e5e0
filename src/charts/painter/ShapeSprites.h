#pragma once

#include <QImage>
#include <array>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>

namespace oruk {

// Antialiased curves drawn again and again on raster devices: a chart box repaints the same full
// radius outlines, rings and discs for every subject, and Qt's antialiased fill and wide-pen
// stroking of such curves cost most of the radial charts' time. A shape met a second time with
// the same geometry, pen, brush and device placement is kept as a transparent picture of its
// pixels and later copied instead of drawn. Shapes seen only once (those that follow the data)
// keep being drawn directly, so a new subject pays nothing extra.
class ShapeSprites {
public:
    // Everything that decides the pixels: shape, geometry in device pixels, pen, brush, hints.
    using Key = std::array<double, 18>;

    enum class Sighting { First, Second, Kept };

    // The shared store of the process; safe to use from several threads.
    static ShapeSprites& Shared();

    // First: draw directly. Second: draw into a sprite and Keep it. Kept: sprite holds the picture.
    Sighting Look(const Key& key, QImage& sprite);
    void Keep(const Key& key, const QImage& sprite);

    void Clear();
    std::size_t Bytes() const;

    // Bounds: the pictures kept (least recently used go first; one larger than a quarter of the
    // bound is not kept) and the shapes remembered as seen.
    static constexpr std::size_t kMaxBytes = 48u << 20;
    static constexpr std::size_t kMaxSeen = 1024;

private:
    struct Entry {
        QImage sprite;
        std::list<Key>::iterator use;
    };
    void Touch(std::list<Key>& order, std::list<Key>::iterator it);

    mutable std::mutex mutex_;
    std::map<Key, Entry> kept_;
    std::list<Key> keptOrder_; // most recent first
    std::map<Key, std::list<Key>::iterator> seen_;
    std::list<Key> seenOrder_; // most recent first
    std::size_t bytes_ = 0;
};

} // namespace oruk
