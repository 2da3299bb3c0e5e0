// The manual pages oruk(1) and oruk-cli(1) list exactly the commands and options the programs
// take, as the programs themselves report them with --help.
#include "CliRun.h"

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using namespace oruk;

namespace {

using Names = std::set<std::string>;

// "\-" is a plain hyphen in a manual page.
std::string Unescaped(const std::string& line) {
    // Drops each backslash that comes right before a hyphen; any other backslash, including a
    // trailing one, is kept.
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!(line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-'))
            out += line[i];
    return out;
}

// The long options named in a text ("--simulate[=VALUE]" gives "simulate").
Names LongOptions(const std::string& text) {
    // A lower-case letter or digit must follow "--", so a bare "--" or "--X" is not taken for an
    // option.
    static const std::regex option("--([a-z0-9][a-z0-9-]*)");
    Names out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

// A manual page as its sections (.SH) and subsections (.SS) list them: for each, the options
// that head its .TP paragraphs.
struct ManualPage {
    std::map<std::string, Names> sections;    // .SH title -> options
    std::map<std::string, Names> subsections; // .SS title under COMMANDS -> options
};

// Reads from the source tree's resources/man folder; a missing file fails the test and yields an
// empty page.
ManualPage ReadManualPage(const std::string& name) {
    std::ifstream in(std::filesystem::path(ORUK_SOURCE_DIR) / "resources" / "man" / name);
    EXPECT_TRUE(in) << name;
    ManualPage page;
    std::string section, subsection, line;
    bool tagLine = false;
    while (std::getline(in, line)) {
        line = Unescaped(line);
        // A new .SH closes any open subsection, so the tags that follow go to the section.
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            subsection.clear();
            // operator[] creates the entry, so a section or subsection without options is still
            // listed.
            page.sections[section];
        } else if (line.rfind(".SS ", 0) == 0) {
            subsection = line.substr(4);
            page.subsections[subsection];
        } else if (tagLine) {
            // Options go to the open subsection, or to the section when no .SS has come since the
            // last .SH.
            const Names options = LongOptions(line);
            (subsection.empty() ? page.sections[section] : page.subsections[subsection])
                .insert(options.begin(), options.end());
        }
        // Set after the line is handled, so only the line directly after .TP, which carries that
        // paragraph's tag, is scanned; options named in body text are ignored.
        tagLine = line == ".TP";
    }
    return page;
}

// Joins the names with single spaces in set order, so two sets compare as strings and a mismatch
// prints both lists readably.
std::string Listed(const Names& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

TEST(ManualPages, CliPageListsEveryCommandWithExactlyItsOptions) {
    const CliRun help = RunCli({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    Names commands;
    std::istringstream lines(help.out);
    std::string line;
    bool inCommands = false;
    while (std::getline(lines, line)) {
        // Command names are the first word of each line indented by two spaces after "commands:";
        // the first line without that indent ends the list.
        if (line == "commands:")
            inCommands = true;
        else if (inCommands && line.rfind("  ", 0) == 0)
            commands.insert(line.substr(2, line.find(' ', 2) - 2));
        else
            inCommands = false;
    }
    // Needs at least 15 commands, so a help layout that parses to few or no names cannot pass.
    ASSERT_GE(commands.size(), 15u) << help.out;

    const ManualPage page = ReadManualPage("oruk-cli.1");
    Names documented;
    for (const auto& [title, options] : page.subsections)
        documented.insert(title);
    EXPECT_EQ(Listed(documented), Listed(commands)) << "the COMMANDS of oruk-cli.1 against oruk-cli --help";

    for (const auto& command : commands) {
        const CliRun options = RunCli({QString::fromStdString(command), "--help"});
        ASSERT_EQ(options.exitCode, 0) << command << ": " << options.err;
        const auto it = page.subsections.find(command);
        // A command with no subsection in the page compares against an empty set and so fails if
        // it takes any option.
        const Names manual = it == page.subsections.end() ? Names{} : it->second;
        EXPECT_EQ(Listed(manual), Listed(LongOptions(options.out)))
            << "options of '" << command << "' in oruk-cli.1 against oruk-cli " << command << " --help";
    }
}

TEST(ManualPages, WorkstationPageListsItsOptions) {
    // The workstation program is looked for beside oruk-cli in the same build folder.
    const std::filesystem::path oruk = std::filesystem::path(ORUK_CLI_PATH).parent_path() / "oruk";
    QProcess process;
    process.start(QString::fromStdString(oruk.string()), {"--help"});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0);
    Names options = LongOptions(process.readAllStandardOutput().toStdString());
    ASSERT_TRUE(options.count("simulate")) << "oruk --help names --simulate";
    // "help" is added to the options named in the --help output, so the page's OPTIONS section
    // must list it.
    options.insert("help");
    EXPECT_EQ(Listed(ReadManualPage("oruk.1").sections["OPTIONS"]), Listed(options));
}

TEST(CommandHelp, ListsTheOptionsInsteadOfRunning) {
    const CliRun run = RunCli({"measure", "--simulate", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the usage line.
    EXPECT_EQ(run.out.rfind("usage: oruk-cli measure [OPTIONS]\n", 0), 0u) << run.out;
    for (const char* option :
         {"  --simulate[=VALUE]\n", "  --fast\n", "  --trace VALUE\n", "  --workdir VALUE\n"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run.out.find("compensated"), std::string::npos) << "no measurement was taken";
    // A wrong option before it is still a mistake; --help=x is not a request for help.
    EXPECT_EQ(RunCli({"measure", "--bogus", "--help"}).exitCode, 2);
    EXPECT_EQ(RunCli({"init", "--help=yes"}).exitCode, 2);
}

} // namespace
