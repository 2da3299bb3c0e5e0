/*
 * Drives LaunchProgram through a fake whose hooks answer path kinds and PATH lookups from tables
 * and record every check, start and open, so tests see both the outcome and the order of lookups
 * without touching the machine. The cases cover drive-letter search for drive paths, when the
 * colon position triggers it, swapping a parameter path only when another drive holds it, running
 * a program versus handing a target to the desktop opener, the failure sentences, a real start
 * that fails, web-address detection and parameter splitting without a shell.
 */
#include "core/Launcher.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace oruk;

namespace {

// Records what the launcher asked the system to do; the paths in `kinds` are the only ones and
// the names in `onPath` the only programs on PATH.
struct FakeSystem {
    // Any path not in this map reports Missing.
    std::map<std::string, LaunchPathKind> kinds;
    std::set<std::string> onPath;
    // Every pathKind query in call order, letting tests check the exact search sequence.
    std::vector<std::string> checked;
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    std::vector<std::string> opened;

    // The lambdas capture this, so each FakeSystem must outlive the hooks it returns; every test
    // keeps it on the stack for the call.
    LaunchHooks Hooks() {
        LaunchHooks h;
        h.pathKind = [this](const std::string& p) {
            checked.push_back(p);
            auto it = kinds.find(p);
            return it == kinds.end() ? LaunchPathKind::Missing : it->second;
        };
        h.onPath = [this](const std::string& name) { return onPath.count(name) > 0; };
        // Starting and opening report success here; the failure test overrides both hooks.
        h.startDetached = [this](const std::string& p, const std::vector<std::string>& a) {
            started.emplace_back(p, a);
            return true;
        };
        h.openWithDesktop = [this](const std::string& t) {
            opened.push_back(t);
            return true;
        };
        return h;
    }
};

} // namespace

// D: holds nothing, E: and F: both do; the search stops at the first hit, so F: is never started.
TEST(LauncherTest, DriveSearchFindsTheFirstDriveHoldingTheFile) {
    FakeSystem sys;
    sys.kinds = {{"E:\\Tools\\play.exe", LaunchPathKind::Executable},
                 {"F:\\Tools\\play.exe", LaunchPathKind::Executable}};
    auto out = LaunchProgram("D:\\Tools\\play.exe", "", sys.Hooks());
    EXPECT_EQ(out.kind, LaunchKind::Program);
    ASSERT_EQ(sys.started.size(), 1u);
    EXPECT_EQ(sys.started[0].first, "E:\\Tools\\play.exe");
    // D itself, then C, D, E of the list (and the kind of the file found).
    EXPECT_EQ(std::vector<std::string>(sys.checked.begin(), sys.checked.begin() + 4),
              (std::vector<std::string>{"D:\\Tools\\play.exe", "C:\\Tools\\play.exe", "D:\\Tools\\play.exe",
                                        "E:\\Tools\\play.exe"}));
}

TEST(LauncherTest, NoDriveHoldsTheProgramStartsNothingAndSaysSo) {
    FakeSystem sys;
    // The parameter is a web address, yet nothing is opened once the program is not found.
    auto out = LaunchProgram("D:\\Tools\\play.exe", "http://example.org", sys.Hooks());
    EXPECT_EQ(out.kind, LaunchKind::NotStarted);
    EXPECT_EQ(out.problem, LaunchProblem::NotFound);
    EXPECT_TRUE(sys.started.empty());
    EXPECT_TRUE(sys.opened.empty());
    // The program itself plus the 15 letters C..Q, nothing beyond Q.
    const std::vector<std::string> programChecks(sys.checked.begin(), sys.checked.begin() + 16);
    EXPECT_EQ(programChecks.back(), "Q:\\Tools\\play.exe");
}

TEST(LauncherTest, ColonPositionDecidesWhetherToSearch) {
    struct Case {
        std::string program;
        bool searched; // whether drive letters were tried
    };
    // Searching happens only with the colon at position 2, or at 3 behind one leading quote,
    // counting from 1.
    const Case cases[] = {
        {"vlc", false},              // no colon
        {":x", false},               // colon at 1
        {"D:\\a.exe", true},         // colon at 2
        {"\"D:\\a.exe", true},       // colon at 3
        {"abc:\\a.exe", false},      // colon at 4
        {"/usr/bin/vlc:odd", false}, // colon far away
    };
    for (const auto& c : cases) {
        FakeSystem sys;
        LaunchProgram(c.program, "", sys.Hooks());
        // Q is the last letter tried, so a lookup starting with Q: or "Q: shows the search ran.
        const auto tries = std::count_if(sys.checked.begin(), sys.checked.end(), [](const std::string& p) {
            return p.rfind("Q:", 0) == 0 || p.rfind("\"Q:", 0) == 0;
        });
        EXPECT_EQ(tries > 0, c.searched) << c.program;
    }
}

TEST(LauncherTest, ParameterSearchReplacesOnlyOnAHit) {
    FakeSystem sys;
    sys.onPath = {"writer"};
    sys.kinds = {{"G:\\docs\\a.doc", LaunchPathKind::Document}};
    // writer is on PATH; the parameter names D: but G: holds the file, so G: is passed.
    LaunchProgram("writer", "D:\\docs\\a.doc", sys.Hooks());
    ASSERT_EQ(sys.started.size(), 1u);
    EXPECT_EQ(sys.started[0].second, (std::vector<std::string>{"G:\\docs\\a.doc"}));

    FakeSystem miss;
    miss.onPath = {"writer"};
    // No drive holds b.doc, so the parameter reaches the program exactly as typed.
    LaunchProgram("writer", "D:\\docs\\b.doc", miss.Hooks());
    ASSERT_EQ(miss.started.size(), 1u);
    EXPECT_EQ(miss.started[0].second, (std::vector<std::string>{"D:\\docs\\b.doc"}));
}

// What the two fields of a user function become: a program run with its arguments, or a
// document, folder or address handed to the desktop's opener, or nothing and the reason.
TEST(LauncherTest, TheProgramFieldDecidesBetweenRunningAndOpening) {
    struct Case {
        std::string program, params;
        LaunchKind kind;
        std::string target;
        std::vector<std::string> args;
        LaunchProblem problem;
    };
    const std::map<std::string, LaunchPathKind> files = {
        {"/opt/tools/run", LaunchPathKind::Executable},
        {"/home/u/docs/guide.pdf", LaunchPathKind::Document},
        {"/home/u/docs", LaunchPathKind::Directory},
        {"/home/u/my notes.txt", LaunchPathKind::Document},
        {"C:\\Docs\\Manual.doc", LaunchPathKind::Document},
    };
    using K = LaunchKind;
    using P = LaunchProblem;
    const Case cases[] = {
        {"https://example.org/manual", "x", K::Document, "https://example.org/manual", {}, P::None},
        {"HTTP://example.org", "", K::Document, "HTTP://example.org", {}, P::None},
        {"mailto:service@example.org", "", K::Document, "mailto:service@example.org", {}, P::None},
        {"www.example.com.tw", "", K::Document, "http://www.example.com.tw", {}, P::None},
        {"/home/u/docs/guide.pdf", "-x", K::Document, "/home/u/docs/guide.pdf", {}, P::None},
        {"/home/u/docs", "", K::Document, "/home/u/docs", {}, P::None},
        {"D:\\Docs\\Manual.doc", "", K::Document, "C:\\Docs\\Manual.doc", {}, P::None},
        {"", " www.example.com.tw ", K::Document, "http://www.example.com.tw", {}, P::None},
        {"/opt/tools/run",
         "/home/u/my notes.txt",
         K::Program,
         "/opt/tools/run",
         {"/home/u/my notes.txt"},
         P::None},
        {"/opt/tools/run",
         "-v /home/u/my notes.txt",
         K::Program,
         "/opt/tools/run",
         {"-v", "/home/u/my", "notes.txt"},
         P::None},
        {"vlc", "\"a b.mp3\" --loop", K::Program, "vlc", {"a b.mp3", "--loop"}, P::None},
        {"/opt/tools/gone", "", K::NotStarted, "", {}, P::NotFound},
        {"wmplayer.exe", "", K::NotStarted, "", {}, P::NotFound},
        {"", "  ", K::NotStarted, "", {}, P::NothingSet},
    };
    for (const auto& c : cases) {
        FakeSystem sys;
        sys.kinds = files;
        sys.onPath = {"vlc"};
        const auto out = LaunchProgram(c.program, c.params, sys.Hooks());
        SCOPED_TRACE(c.program + " | " + c.params);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.problem, c.problem);
        // The fake hooks never fail, so success matches exactly the cases where something was
        // started or opened.
        EXPECT_EQ(out.succeeded, c.kind != K::NotStarted);
        if (c.kind == K::Program) {
            ASSERT_EQ(sys.started.size(), 1u);
            EXPECT_EQ(sys.started[0].first, c.target);
            EXPECT_EQ(sys.started[0].second, c.args);
        } else {
            EXPECT_TRUE(sys.started.empty());
        }
        EXPECT_EQ(sys.opened,
                  c.kind == K::Document ? std::vector<std::string>{c.target} : std::vector<std::string>{});
    }
}

TEST(LauncherTest, EveryFailureIsToldInASentence) {
    FakeSystem sys;
    sys.kinds = {{"/opt/tools/run", LaunchPathKind::Executable}, {"/home/u/a.pdf", LaunchPathKind::Document}};
    auto hooks = sys.Hooks();
    // Both hooks fail so the start and open problems can be produced.
    hooks.startDetached = [](const std::string&, const std::vector<std::string>&) { return false; };
    hooks.openWithDesktop = [](const std::string&) { return false; };
    struct Case {
        std::string program, params;
        LaunchProblem problem;
        const char* text;
    };
    const Case cases[] = {
        {"/opt/tools/run", "", LaunchProblem::StartFailed,
         "程式「/opt/tools/run」無法啟動。請確認它是可執行的程式，並且可以由您執行。"},
        {"/home/u/a.pdf", "", LaunchProblem::OpenFailed,
         "無法開啟「/home/u/a.pdf」：這台電腦沒有桌面的開啟程式（xdg-open）。"},
        {" /opt/gone ", "", LaunchProblem::NotFound,
         "找不到程式「/opt/gone」，沒有啟動任何程式。請在「用戶資料設定」的「外掛功能」頁檢查執行功能程式。"},
        {"", "", LaunchProblem::NothingSet,
         "這個功能沒有設定要執行的程式，也沒有要開啟的檔案或網址。請在「用戶資料設定」的「外掛功能」頁設定"
         "。"},
    };
    for (const auto& c : cases) {
        const auto out = LaunchProgram(c.program, c.params, hooks);
        EXPECT_EQ(out.problem, c.problem) << c.program;
        EXPECT_FALSE(out.succeeded) << c.program;
        EXPECT_EQ(LaunchProblemText(out), c.text) << c.program;
    }
    sys.kinds = {{"/opt/tools/run", LaunchPathKind::Executable}};
    // A launch that succeeds has no problem text.
    EXPECT_EQ(LaunchProblemText(LaunchProgram("/opt/tools/run", "", sys.Hooks())), "");
}

TEST(LauncherTest, AProgramThatWillNotStartOnThisMachineIsReported) {
    // An executable file whose interpreter does not exist: the start fails at exec.
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("oruk-launch-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const auto broken = dir / "broken tool";
    std::ofstream(broken) << "#!/nonexistent/interpreter\n";
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    // The overload without hooks uses the real system, so the start fails at exec because the
    // interpreter does not exist, and is reported as StartFailed of a Program.
    const auto out = LaunchProgram(broken.string(), "");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(out.kind, LaunchKind::Program);
    EXPECT_EQ(out.problem, LaunchProblem::StartFailed);
}

TEST(LauncherTest, WebAddressesAreToldFromPathsAndDrives) {
    struct Case {
        const char* text;
        bool address;
    };
    const Case cases[] = {{"https://a.example", true},
                          {"ftp://a.example/x", true},
                          {"mailto:a@b.c", true},
                          {"WWW.a.example", true},
                          {"C://x", false},
                          {"c:\\x", false},
                          {"/usr/bin/x", false},
                          {"1x://y", false},
                          {"a b://c", false},
                          {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsWebAddress(c.text), c.address) << c.text;
}

TEST(LauncherTest, ParametersAreSplitWithoutAShell) {
    struct Case {
        std::string text;
        std::vector<std::string> args;
    };
    // Blanks separate arguments; double or single quotes group text and join adjacent characters,
    // an empty quoted pair is one empty argument, and shell symbols stay literal text.
    const Case cases[] = {
        {"", {}},
        {"  a  b ", {"a", "b"}},
        {"--file \"my report.odt\"", {"--file", "my report.odt"}},
        {"'x y'z", {"x yz"}},
        {"\"\"", {""}},
        {"a;rm -rf ~ $(id) `id` | cat", {"a;rm", "-rf", "~", "$(id)", "`id`", "|", "cat"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
}
