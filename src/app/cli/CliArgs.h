#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace oruk::cli {

// Bad input on the command line: one message on stderr, exit code 2, nothing written.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class OptionKind {
    Flag,          // --json
    Value,         // --values V  or  --values=V
    OptionalValue, // --simulate  or  --simulate=stored
    Repeated,      // --set A=1 --set B=2
    OutputFile,    // --pdf FILE: a value naming a file the command writes (missing or a regular file)
};

struct OptionSpec {
    std::string name; // without the leading dashes
    OptionKind kind;
};

// `oruk-cli COMMAND --help`: the command lists the options it takes instead of running.
class HelpRequested : public std::exception {
public:
    explicit HelpRequested(std::vector<OptionSpec> options) : options_(std::move(options)) {}
    const std::vector<OptionSpec>& Options() const { return options_; }
    const char* what() const noexcept override { return "help requested"; }

private:
    std::vector<OptionSpec> options_;
};

// One line per option, as `COMMAND --help` prints them ("  --trace VALUE").
std::string OptionListing(const std::vector<OptionSpec>& options);

// Options of one command; everything that is not an option is a positional word. Every word must
// be valid UTF-8, and an output file option must not name a directory, FIFO, device or socket
// (or a link to one): such input is refused here, before the command reads or writes anything.
class CliArgs {
public:
    CliArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options);

    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return positional_; }

private:
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

// --size "WxH", each between 100 and 10000 pixels; the defaults when the option is absent.
std::pair<int, int> ParseSizeOption(const std::optional<std::string>& text, int defaultWidth,
                                    int defaultHeight);

// Whether a text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const std::string& text);

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadInput = 2;

} // namespace oruk::cli
