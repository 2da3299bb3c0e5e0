// The launcher against real files in a throwaway folder (with blanks in its name): a real script
// is run, documents go to the opener, which is the only part replaced.
#include "core/Launcher.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace oruk;
namespace fs = std::filesystem;

namespace {

class LauncherOnThisMachine : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("oruk launch " + std::to_string(rd()));
        fs::create_directories(dir);
        hooks = SystemLaunchHooks();
        hooks.openWithDesktop = [this](const std::string& target) {
            opened.push_back(target);
            return true;
        };
    }
    void TearDown() override { fs::remove_all(dir); }

    // A script that writes its arguments, one a line, to `out` once it has them all.
    fs::path RecordingScript(const fs::path& out) {
        const fs::path script = dir / "record args.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << out.string() << ".part\" && mv \""
                              << out.string() << ".part\" \"" << out.string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    // The lines of a file the started program writes; waits for the detached process to finish.
    static std::vector<std::string> LinesOnceWritten(const fs::path& file) {
        for (int i = 0; i < 1000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path dir;
    LaunchHooks hooks;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(LauncherOnThisMachine, AChosenFileWithBlanksReachesTheScriptAsOneArgument) {
    const fs::path out = dir / "args.txt";
    const fs::path script = RecordingScript(out);
    const fs::path notes = dir / "my notes.txt";
    std::ofstream(notes) << "x";

    const auto outcome = LaunchProgram(script.string(), notes.string(), hooks);
    EXPECT_EQ(outcome.kind, LaunchKind::Program);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(LinesOnceWritten(out), (std::vector<std::string>{notes.string()}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(LauncherOnThisMachine, DocumentsAndFoldersInTheProgramFieldGoToTheOpener) {
    const fs::path guide = dir / "guide.txt";
    std::ofstream(guide) << "not a program";
    fs::permissions(guide, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path folder = dir / "reports";
    fs::create_directories(folder);

    for (const fs::path& target : {guide, folder}) {
        opened.clear();
        const auto outcome = LaunchProgram(target.string(), "", hooks);
        EXPECT_EQ(outcome.kind, LaunchKind::Document) << target;
        EXPECT_TRUE(outcome.succeeded) << target;
        EXPECT_EQ(opened, (std::vector<std::string>{target.string()}));
    }
}
