// Each layer of src/ knows nothing of the layers above it: a file includes headers of its own
// folder and of lower layers only, never of a layer above its own or of a neighbour on its level.
// Charts draw analysis results, so they stand one level above the analysis.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    std::string unit; // the folder whose files may include each other freely
    int level = 0;
};

// The layer of a path relative to src/, by its folders.
std::optional<Layer> LayerOf(const std::string& path) {
    // A path with no slash, meaning a file directly in src/, belongs to no layer.
    const auto slash = path.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string top = path.substr(0, slash);
    const std::string rest = path.substr(slash + 1);
    const auto second = rest.find('/');
    // sub is empty when the path has only one slash; for example, "core/Settings.h" gives top
    // "core" and an empty sub.
    const std::string sub = second == std::string::npos ? std::string() : rest.substr(0, second);
    if (top == "app") {
        if (sub == "main")
            return Layer{"app/main", 9};
        // Every other app path forms the unit "app" at 8. app/gui and app/cli are separate units
        // on that same level, so app/cli/main.cpp may not include app/gui/MeForm.h.
        return Layer{sub == "gui" || sub == "cli" ? "app/" + sub : std::string("app"), 8};
    }
    // This is tested before the top folder names, so the gui folder of any top folder other than
    // app sits at 7, above widgets. The gui folders of different top folders are neighbours.
    if (sub == "gui")
        return Layer{top + "/gui", 7};
    if (top == "widgets")
        return Layer{top, 6};
    if (top == "records" || top == "programs" || top == "measurement" || top == "reference")
        return Layer{top, 5};
    // charts/painter sits one level above the rest of charts, so PainterCanvas.h may include
    // charts/Canvas.h, but not the other way round.
    if (top == "charts")
        return sub == "painter" ? Layer{"charts/painter", 4} : Layer{top, 3};
    if (top == "analysis")
        return Layer{top, 2};
    if (top == "db" || top == "device")
        return Layer{top, 1};
    if (top == "core")
        return Layer{top, 0};
    // Unknown top folders get no layer, which IncludeFault reports as a fault for either side.
    return std::nullopt;
}

// Why `file` may not include `header` (both relative to src/); empty when it may.
std::string IncludeFault(const std::string& file, const std::string& header) {
    const auto from = LayerOf(file);
    if (!from)
        return "lies in no layer";
    const auto to = LayerOf(header);
    if (!to)
        return "includes " + header + ", which lies in no layer";
    // The same unit always passes, whatever its level; otherwise only a strictly lower level
    // passes. Different units on one level, like records and programs at 5, are refused.
    if (to->unit == from->unit || to->level < from->level)
        return {};
    const char* where = to->level == from->level ? "a neighbour on the same level" : "a layer above";
    return "includes " + header + " of " + where + " (" + to->unit + " over " + from->unit + ")";
}

// Each case pins the verdict for one pair of paths; allowed means the returned text is empty.
TEST(LayerRule, TellsWhichIncludesPointDown) {
    struct Case {
        const char* file;
        const char* header;
        bool allowed;
    };
    const Case cases[] = {
        {"core/SharedState.h", "core/Settings.h", true},
        {"device/DeviceLink.cpp", "core/OleDate.h", true},
        {"device/Clock.cpp", "app/SharedState.h", false},
        {"device/Clock.cpp", "analysis/Analysis.h", false},
        {"db/Schema.cpp", "device/Clock.h", false},
        {"charts/Canvas.h", "programs/ProgramMatching.h", false},
        {"charts/Charts.h", "analysis/Analysis.h", true},
        {"analysis/AnalysisPage.h", "charts/Canvas.h", false},
        {"charts/painter/PainterCanvas.h", "charts/Canvas.h", true},
        {"charts/Canvas.h", "charts/painter/PainterCanvas.h", false},
        {"records/Records.h", "programs/ProgramLibrary.h", false},
        {"programs/ProgramLibrary.h", "db/DbSession.h", true},
        {"measurement/MeasuringRun.h", "widgets/Lamp.h", false},
        {"widgets/SubjectList.h", "records/Records.h", true},
        {"records/gui/MeRead.cpp", "widgets/SubjectList.h", true},
        {"records/gui/MeRead.cpp", "records/gui/SubjectEditor.h", true},
        {"analysis/gui/Meany.cpp", "programs/gui/MeProf.h", false},
        {"measurement/gui/Medec.h", "app/gui/MeForm.h", false},
        {"app/gui/Workstation.cpp", "records/gui/MeRead.h", true},
        {"app/cli/main.cpp", "app/gui/MeForm.h", false},
        {"app/main/oruk.cpp", "app/gui/Workstation.h", true},
        {"misc/Thing.h", "core/OleDate.h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IncludeFault(c.file, c.header).empty(), c.allowed) << c.file << " -> " << c.header;
}

TEST(Layers, NoFileOfSrcIncludesALayerAboveItsOwn) {
    const fs::path src = fs::path(ORUK_SOURCE_DIR) / "src";
    // Only quoted includes are captured; angle-bracket includes never match and go unchecked.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> faults;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        ++files;
        // generic_string gives forward slashes, which LayerOf splits on, whatever the platform's
        // separator.
        const std::string file = entry.path().lexically_relative(src).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        // number counts from 1, so each fault names the line it was found on.
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            std::string header = m[1];
            // A bare name is taken as a header beside the including file; for example,
            // "Settings.h" in core/SharedState.h becomes core/Settings.h, so it lands in the same
            // unit.
            if (header.find('/') == std::string::npos) // beside the file
                header = fs::path(file).parent_path().append(header).generic_string();
            if (auto fault = IncludeFault(file, header); !fault.empty())
                faults.push_back("src/" + file + ":" + std::to_string(number) + ": " + fault);
        }
    }
    // A scan that finds few or no files would report no faults, so more than 100 files are
    // required before the result counts.
    EXPECT_GT(files, 100) << "src/ not found at " << src;
    std::string report;
    for (const auto& f : faults)
        report += f + "\n";
    // Faults are gathered first, so one failure lists every offending line as "src/path:line:
    // reason".
    EXPECT_TRUE(faults.empty()) << report;
}

} // namespace
