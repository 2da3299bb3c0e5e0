#pragma once

#include <QString>
#include <string>

namespace oruk::gui {

// The engines keep their texts as UTF-8 std::string; the windows show them as QString.
inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace oruk::gui
