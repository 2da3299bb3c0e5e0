/*
 * Turns a user function's two fields, a program and a parameter text, into an action and carries
 * it out. PlanLaunch decides everything without side effects, asking the system only through
 * LaunchHooks: it runs a program with arguments, hands a document, folder or address to the
 * desktop's opener, or reports why nothing can start. LaunchProgram then calls the matching hook
 * and records a failed start in the outcome. SystemLaunchHooks binds the hooks to std::filesystem,
 * the PATH search, QProcess and xdg-open.
 */
#include "core/Launcher.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace oruk {

namespace fs = std::filesystem;

namespace {

// Every byte at or below ' ' (space and control characters) counts as blank at either end; the
// unsigned cast keeps UTF-8 bytes (0x80 and up) as text. "  a b\t" gives "a b".
std::string Trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The desktop's opener needs a scheme to take "www.…" for a web address.
std::string OpenerTarget(const std::string& text) {
    return StartsWithNoCase(text, "www.") ? "http://" + text : text;
}

QStringList ToQt(const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    return list;
}

} // namespace

LaunchHooks SystemLaunchHooks() {
    LaunchHooks hooks;
    // fs::status follows links; an error or a missing target is Missing. A regular file counts as
    // Executable only if access() grants this user X_OK; any other existing thing, including a
    // FIFO or a device, is a Document.
    hooks.pathKind = [](const std::string& path) {
        std::error_code ec;
        const auto st = fs::status(fs::u8path(path), ec);
        if (ec || !fs::exists(st))
            return LaunchPathKind::Missing;
        if (fs::is_directory(st))
            return LaunchPathKind::Directory;
        if (fs::is_regular_file(st) && ::access(path.c_str(), X_OK) == 0)
            return LaunchPathKind::Executable;
        return LaunchPathKind::Document;
    };
    // A non-empty name back from the PATH search means a hit.
    hooks.onPath = [](const std::string& name) { return !FindProgramOnPath({name}).empty(); };
    hooks.startDetached = [](const std::string& program, const std::vector<std::string>& args) {
        return QProcess::startDetached(QString::fromStdString(program), ToQt(args));
    };
    hooks.openWithDesktop = [](const std::string& target) {
        // false when xdg-open itself cannot be started; LaunchProgram turns that into OpenFailed.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(target)});
    };
    return hooks;
}

// The colon sits at index 1 ("C:/a") or index 2; the character just before it is swapped for each
// letter of kLaunchDriveLetters in turn. "X:/a.exe" missing tries "C:/a.exe", "D:/a.exe", … and
// returns the first that exists. A path without such a colon, the empty string included, comes
// back unchanged, found or not.
std::optional<std::string> FindOnDrives(const std::string& path, const LaunchHooks& hooks) {
    const auto colon = path.find(':');
    // 1-based position of the colon must be 2 or 3 for a drive letter to precede it.
    if (colon == std::string::npos || colon + 1 < 2 || colon + 1 > 3 ||
        hooks.pathKind(path) != LaunchPathKind::Missing)
        return path;
    std::string candidate = path;
    for (char letter : kLaunchDriveLetters) {
        candidate[colon - 1] = letter;
        if (hooks.pathKind(candidate) != LaunchPathKind::Missing)
            return candidate;
    }
    return std::nullopt;
}

// Quotes group without ending the argument: `x"y z" 'd'` gives "xy z" and "d". An empty pair `""`
// yields an empty argument, the other kind of quote inside quotes is kept as text, and an unclosed
// quote takes the rest of the text.
std::vector<std::string> SplitParameters(std::string_view params) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    char quote = 0;
    for (char c : params) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArg = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

bool IsWebAddress(std::string_view text) {
    if (StartsWithNoCase(text, "mailto:") || StartsWithNoCase(text, "www."))
        return true;
    // scheme "://": a letter, then letters, digits, "+", "-" or "."; at least two characters so
    // that a drive ("C:/") is never taken for one.
    const auto sep = text.find("://");
    if (sep == std::string_view::npos || sep < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text.substr(0, sep))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// Both fields go through the drive search before trimming. Only a failed search on the program
// field stops the plan, as NotFound. The web-address test comes before any file lookup, so an
// address never reaches pathKind.
LaunchPlan PlanLaunch(const std::string& program, const std::string& params, const LaunchHooks& hooks) {
    LaunchPlan plan;
    const auto usable = FindOnDrives(program, hooks);
    // The parameter search never blocks the start: without a hit the text stays as it was.
    plan.params = Trimmed(FindOnDrives(params, hooks).value_or(params));
    plan.program = Trimmed(usable.value_or(program));
    if (!usable) {
        plan.problem = LaunchProblem::NotFound;
        return plan;
    }
    // An empty program field survives the drive search (no colon), so it reaches this point; the
    // parameters, if any, become the opener's target.
    if (plan.program.empty()) {
        if (plan.params.empty()) {
            plan.problem = LaunchProblem::NothingSet;
        } else {
            plan.kind = LaunchKind::Document;
            plan.target = OpenerTarget(plan.params);
        }
        return plan;
    }
    if (IsWebAddress(plan.program)) {
        plan.kind = LaunchKind::Document;
        plan.target = OpenerTarget(plan.program);
        return plan;
    }
    // An Executable falls through to the argument step below.
    switch (hooks.pathKind(plan.program)) {
    case LaunchPathKind::Executable:
        plan.kind = LaunchKind::Program;
        break;
    case LaunchPathKind::Directory:
    case LaunchPathKind::Document:
        plan.kind = LaunchKind::Document;
        plan.target = plan.program;
        return plan;
    case LaunchPathKind::Missing:
        // A bare name is looked up on PATH, as the process starter does.
        if (plan.program.find('/') == std::string::npos && hooks.onPath(plan.program)) {
            // The target stays the bare name, so the process starter does its own PATH lookup.
            plan.kind = LaunchKind::Program;
            break;
        }
        plan.problem = LaunchProblem::NotFound;
        return plan;
    }
    // The parameters become arguments only for a program; documents returned above carry none.
    plan.target = plan.program;
    if (!plan.params.empty()) {
        // A chosen file with blanks in its path stays one argument.
        if (hooks.pathKind(plan.params) != LaunchPathKind::Missing)
            plan.args = {plan.params};
        else
            plan.args = SplitParameters(plan.params);
    }
    return plan;
}

// Only Program and Document call a hook. NotStarted keeps the plan's problem (NothingSet or
// NotFound) with succeeded false, and a failed hook replaces the plan's problem.
LaunchOutcome LaunchProgram(const std::string& program, const std::string& params, const LaunchHooks& hooks) {
    const LaunchPlan plan = PlanLaunch(program, params, hooks);
    LaunchOutcome out;
    out.kind = plan.kind;
    out.target = plan.target;
    out.program = plan.program;
    out.params = plan.params;
    out.problem = plan.problem;
    switch (plan.kind) {
    case LaunchKind::Program:
        out.succeeded = hooks.startDetached(plan.target, plan.args);
        if (!out.succeeded)
            out.problem = LaunchProblem::StartFailed;
        break;
    case LaunchKind::Document:
        out.succeeded = hooks.openWithDesktop(plan.target);
        if (!out.succeeded)
            out.problem = LaunchProblem::OpenFailed;
        break;
    case LaunchKind::NotStarted:
        break;
    }
    return out;
}

LaunchOutcome LaunchProgram(const std::string& program, const std::string& params) {
    // The real hooks are built afresh on each call.
    return LaunchProgram(program, params, SystemLaunchHooks());
}

// NotFound quotes the program field after the drive search and trimming; StartFailed and
// OpenFailed quote the target.
std::string LaunchProblemText(const LaunchOutcome& outcome) {
    switch (outcome.problem) {
    case LaunchProblem::None:
        return {};
    case LaunchProblem::NothingSet:
        return "這個功能沒有設定要執行的程式，也沒有要開啟的檔案或網址。"
               "請在「用戶資料設定」的「外掛功能」頁設定。";
    case LaunchProblem::NotFound:
        return "找不到程式「" + outcome.program +
               "」，沒有啟動任何程式。請在「用戶資料設定」的「外掛功能」頁檢查執行功能程式。";
    case LaunchProblem::StartFailed:
        return "程式「" + outcome.target + "」無法啟動。請確認它是可執行的程式，並且可以由您執行。";
    case LaunchProblem::OpenFailed:
        return "無法開啟「" + outcome.target + "」：這台電腦沒有桌面的開啟程式（xdg-open）。";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

// Each candidate is tried against the whole PATH before the next, so the earliest candidate found
// anywhere wins, not the earliest directory. The name itself is returned, not the full path. Any
// execute bit counts, not the current user's own rights as in pathKind. An unset PATH gives an
// empty result.
std::string FindProgramOnPath(const std::vector<std::string>& candidates) {
    const char* pathEnv = std::getenv("PATH");
    if (!pathEnv)
        return {};
    const std::string path = pathEnv;
    for (const auto& name : candidates) {
        std::size_t start = 0;
        // "/usr/bin::/bin" yields "/usr/bin", "" and "/bin"; empty entries, including one after a
        // trailing colon, are skipped instead of standing for the current directory.
        while (start <= path.size()) {
            const auto end = path.find(':', start);
            const std::string dir =
                path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty()) {
                std::error_code ec;
                const fs::path full = fs::path(dir) / name;
                const auto st = fs::status(full, ec);
                if (!ec && fs::is_regular_file(st) &&
                    (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                         fs::perms::others_exec)) != fs::perms::none)
                    return name;
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return {};
}

// The candidate order is the order of preference.
std::string DesktopMediaPlayer() {
    return FindProgramOnPath({"vlc", "totem", "celluloid", "mpv", "parole", "smplayer", "dragon"});
}

std::string DesktopWordProcessor() {
    return FindProgramOnPath({"lowriter", "libreoffice", "abiword", "calligrawords"});
}

} // namespace oruk
