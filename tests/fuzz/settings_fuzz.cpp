// The settings file reader on any content: never a crash, and the values it gives survive being
// written and read again (a file the program writes itself reads back as written).
#include "core/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const oruk::Settings once = oruk::ParseSettingsFileText(content);
    const oruk::Settings twice = oruk::ParseSettingsFileText(oruk::SettingsFileText(once));
    const oruk::Settings thrice = oruk::ParseSettingsFileText(oruk::SettingsFileText(twice));
    if (!(twice == thrice))
        std::abort();
    return 0;
}
