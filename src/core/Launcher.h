#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oruk {

// What a name in a user function's fields stands for on this machine.
enum class LaunchPathKind {
    Missing,    // nothing of that name
    Executable, // a regular file this user may run
    Directory,  // a folder: the desktop opens it
    Document    // any other existing file: the desktop opens it with its application
};

// What the launcher needs from the system, replaceable so that tests see every decision
// without starting anything.
struct LaunchHooks {
    // What a path names.
    std::function<LaunchPathKind(const std::string& path)> pathKind;
    // Whether a bare program name (no folder) is found on PATH.
    std::function<bool(const std::string& name)> onPath;
    // Starts a program as a detached process with its arguments (no shell). true on success.
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> startDetached;
    // Hands a document, folder or web address to the desktop's opener. true on success.
    std::function<bool(const std::string& target)> openWithDesktop;
};

// The real system: std::filesystem, PATH, QProcess::startDetached, xdg-open.
LaunchHooks SystemLaunchHooks();

// The 15 drive letters tried when a path names a drive that does not hold the file.
inline constexpr std::string_view kLaunchDriveLetters = "CDEFGHIJKLMNOPQ";

// A path with a drive colon at position 2 or 3 whose file is missing is tried on each drive
// letter in turn. Returns the path that exists, the path itself when there is nothing to search
// (no colon at 2 or 3, or the file exists), or nothing when no letter gives an existing file.
std::optional<std::string> FindOnDrives(const std::string& path, const LaunchHooks& hooks);

// Splits a parameter text into arguments: blanks separate, double or single quotes group
// (the quotes themselves are dropped). No shell ever sees the text.
std::vector<std::string> SplitParameters(std::string_view params);

// A web or mail address ("https://…", "ftp://…", "mailto:…", "www.…"): the desktop opens it.
bool IsWebAddress(std::string_view text);

enum class LaunchKind { NotStarted, Program, Document };

// Why nothing useful happened, in the operator's terms.
enum class LaunchProblem {
    None,
    NothingSet,  // neither a program nor a document or address
    NotFound,    // the program field names nothing on any drive or on PATH
    StartFailed, // the program exists but would not start
    OpenFailed   // the desktop's opener is not there
};

// What the launcher will do with a user function's two fields, decided without side effects.
struct LaunchPlan {
    LaunchKind kind = LaunchKind::NotStarted;
    std::string target;            // the program to run, or the document/address to open
    std::vector<std::string> args; // the program's arguments
    std::string program;           // the program field after the drive search and trimming
    std::string params;            // the parameter field after the drive search and trimming
    LaunchProblem problem = LaunchProblem::None;
};

// The program field decides: empty -> the parameters are opened by the desktop; a web address,
// a folder or a file that is not executable -> opened by the desktop (as the shell "opens" a
// document); an executable file or a program on PATH -> run, with the parameters as arguments.
// A parameter text that names an existing file or folder as a whole is one argument, blanks
// and all; any other text is split at blanks.
LaunchPlan PlanLaunch(const std::string& program, const std::string& params, const LaunchHooks& hooks);

struct LaunchOutcome {
    LaunchKind kind = LaunchKind::NotStarted;
    std::string target;
    std::string program; // after the drive search and trimming
    std::string params;  // after the drive search and trimming
    bool succeeded = false;
    LaunchProblem problem = LaunchProblem::None;
};

// The user-function launcher: plans, then runs the program or hands the document or address to
// the desktop's opener.
LaunchOutcome LaunchProgram(const std::string& program, const std::string& params, const LaunchHooks& hooks);
LaunchOutcome LaunchProgram(const std::string& program, const std::string& params);

// The sentence that tells the operator why a launch did nothing; empty when it went well.
std::string LaunchProblemText(const LaunchOutcome& outcome);

// A program of the desktop for a role (the first of the candidates found on PATH), or empty.
std::string FindProgramOnPath(const std::vector<std::string>& candidates);
std::string DesktopMediaPlayer();   // stands in for the media player of user function 2
std::string DesktopWordProcessor(); // stands in for the word processor of user function 3

} // namespace oruk
