// The command line's value and date options: "analyze --values ... --std ... --birth ... --date
// ..." with each text from the fuzz input, the saved-measurement value list and the date reader.
// Bad text must end in the command's own error (CliError), never a crash or another exception.
#include "app/cli/CliArgs.h"
#include "app/cli/Commands.h"
#include "app/cli/RecordSupport.h"
#include "core/OleDate.h"

#include <QCoreApplication>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fuzzer/FuzzedDataProvider.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
fs::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    g_dir = fs::temp_directory_path() / ("oruk-cli-fuzz-" + std::to_string(getpid()));
    fs::create_directories(g_dir);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string values = in.ConsumeRandomLengthString(400);
    const std::string std = in.ConsumeRandomLengthString(400);
    const std::string birth = in.ConsumeRandomLengthString(40);
    const std::string date = in.ConsumeRandomLengthString(40);

    if (const auto d = oruk::ParseIsoDate(date)) {
        // A date the reader accepts is written back as the same text.
        if (!std::isfinite(*d) || oruk::FormatIsoDate(*d) != date.substr(0, 10))
            std::abort();
        if (date.size() == 19 && date[10] == 'T' && oruk::FormatIsoDateTime(*d) != date)
            std::abort();
    }
    try {
        const oruk::PointValues v = oruk::cli::ParseRecordValueList(values, "values");
        for (const double x : v)
            if (!std::isfinite(x) || x < 0)
                std::abort();
    } catch (const oruk::cli::CliError&) {
    }

    oruk::cli::CommandArgs args{"--workdir", g_dir.string(), "--values", values, "--date", date};
    if (in.ConsumeBool())
        args.insert(args.end(), {"--std", std});
    if (in.ConsumeBool())
        args.insert(args.end(), {"--birth", birth});
    if (in.ConsumeBool())
        args.push_back("--json");
    std::ostringstream out, err;
    try {
        oruk::cli::RunAnalyze(args, out, err);
    } catch (const oruk::cli::CliError&) {
    }
    return 0;
}
