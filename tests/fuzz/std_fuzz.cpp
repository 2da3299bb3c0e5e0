// The STD column as a stored file may hold it: any text parses to 24 scores, and the scores it
// gives are written back as 24 fields of 5 characters that read the same again.
#include "core/MeasurementRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const oruk::PointValues scores = oruk::ParseStd(text);
    const std::string written = oruk::FormatStd(scores);
    if (written.size() != 5 * oruk::kPointCount)
        std::abort();
    // Once written, a second round changes nothing.
    if (oruk::FormatStd(oruk::ParseStd(written)) != written)
        std::abort();
    return 0;
}
