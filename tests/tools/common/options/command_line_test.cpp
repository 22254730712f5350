// The tools' one command-line parser, and --help and --version on every program.
#include "tools/common/options/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mervano_version.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

using tools::CommandAction;

struct Taken {
    bool flag = false;
    std::string value;
};

tools::ParsedCommand ParseWith(const std::vector<std::string>& args, Taken& taken) {
    tools::CommandLine line("tool", "<first> [second]", "A tool.");
    line.Flag("flag", "a flag", [&] { taken.flag = true; })
        .Value("value", "N", "a count",
               [&](const std::string& v) {
                   long n = 0;
                   if (!tools::ParseCount(v, 99, n)) return std::string("--value takes 0 to 99");
                   taken.value = v;
                   return std::string();
               })
        .Operands(1, 2, "expected one or two operands");
    return line.Parse(args);
}

TEST(ToolsCommandLine, OptionsOperandsAndErrors) {
    struct Case {
        std::vector<std::string> args;
        CommandAction action;
        std::vector<std::string> operands;
        bool flag;
        std::string value;
        std::string error;
    } cases[] = {
        {{"a"}, CommandAction::Run, {"a"}, false, "", ""},
        {{"--flag", "a", "--value", "7", "b"}, CommandAction::Run, {"a", "b"}, true, "7", ""},
        {{"a", "--value=12"}, CommandAction::Run, {"a"}, false, "12", ""},
        {{"--val", "3", "a"}, CommandAction::Run, {"a"}, false, "3", ""},  // a unique prefix
        {{"a", "--", "--flag"}, CommandAction::Run, {"a", "--flag"}, false, "", ""},
        {{"-"}, CommandAction::Run, {"-"}, false, "", ""},
        {{"a", "--value"}, CommandAction::Error, {}, false, "", "--value needs a value"},
        {{"a", "--value", "100"}, CommandAction::Error, {}, false, "", "--value takes 0 to 99"},
        {{"a", "--flag=1"}, CommandAction::Error, {}, false, "", "--flag takes no value"},
        {{"a", "--bogus"}, CommandAction::Error, {}, false, "", "unknown option --bogus"},
        {{"-x", "a"}, CommandAction::Error, {}, false, "", "unknown option -x"},
        // What the sysop typed comes back escaped: no control byte reaches the terminal.
        {{"a", "--b\x1b[2J\xc2\x9b"},
         CommandAction::Error,
         {},
         false,
         "",
         "unknown option --b\\x1b[2J\\xc2\\x9b"},
        {{"-\x07", "a"}, CommandAction::Error, {}, false, "", "unknown option -\\x07"},
        {{}, CommandAction::Error, {}, false, "", "expected one or two operands"},
        {{"a", "b", "c"}, CommandAction::Error, {}, false, "", "expected one or two operands"},
        {{"--help"}, CommandAction::Help, {}, false, "", ""},
        {{"a", "b", "c", "--version"}, CommandAction::Version, {}, false, "", ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Taken taken;
        const tools::ParsedCommand parsed = ParseWith(c.args, taken);
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_EQ(taken.flag, c.flag);
        EXPECT_EQ(taken.value, c.value);
        if (c.action == CommandAction::Run) {
            EXPECT_EQ(parsed.operands, c.operands);
        }
        if (c.action == CommandAction::Error) {
            EXPECT_EQ(parsed.text, c.error);
            EXPECT_EQ(parsed.usage, "usage: tool [--flag] [--value N] <first> [second]");
        }
    }
}

TEST(ToolsCommandLine, HelpListsEveryOptionAndVersionNamesReleaseAndCommit) {
    Taken taken;
    const tools::ParsedCommand help = ParseWith({"--help"}, taken);
    EXPECT_EQ(help.text,
              "usage: tool [--flag] [--value N] <first> [second]\n"
              "A tool.\n"
              "\n"
              "  --flag     a flag\n"
              "  --value N  a count\n"
              "  --help     show this help and exit\n"
              "  --version  show the release and the commit of this build, and exit\n");
    EXPECT_EQ(ParseWith({"--version"}, taken).text, "tool (Mervano Registry) " +
                                                        std::string(MervanoRelease) + ", commit " +
                                                        std::string(MervanoCommit) + "\n");
    EXPECT_FALSE(MervanoCommit.empty());
}

TEST(ToolsCommandLine, EveryProgramAnswersHelpAndVersion) {
    const struct {
        const char* path;
        const char* name;
    } programs[] = {
        {MERVANO_DOOR_PATH, "mervano"},
        {MERVANO_LAUNCH_PATH, "mervano-launch"},
        {MERVANO_TELNETD_PATH, "mervano-telnetd"},
        {MERVANO_CHECK_PATH, "mervano-check"},
        {MERVANO_BUILD_PATH, "mervano-build"},
        {MERVANO_NEWDOOR_PATH, "mervano-newdoor"},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        const RunResult help = RunTool({program.path, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + program.name, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        const RunResult version = RunTool({program.path, "--version"});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, VersionLine(program.name));
        EXPECT_EQ(version.err, "");
    }
}

// The door takes no arguments: only a lone --help or --version is answered, any other
// command line runs the door as a board started it.
TEST(ToolsCommandLine, TheDoorIgnoresEveryOtherCommandLine) {
    TempDir dir;
    WriteFile(dir.Path() / "DOOR.SYS", "JOHN DOE\r\n1\r\n2400\r\n30\r\nGR\r\n1\r\n");
    WriteFile(dir.Path() / "MERVANO.CNF", "1\r\n1\r\nACME\r\n");
    const std::vector<std::vector<std::string>> commandLines = {
        {}, {"--help", "x"}, {"x", "--version"}, {"--help=1"}, {"-h"}, {"--Help"}, {"--vers"},
    };
    for (const std::vector<std::string>& extra : commandLines) {
        std::string shown = "mervano";
        for (const std::string& a : extra) shown += " " + a;
        SCOPED_TRACE(shown);
        // The caller's line is standard input: the caller types q at the introduction.
        std::vector<std::string> args = {"/bin/sh",
                                         "-c",
                                         "cd \"$1\" && shift && printf q | exec \"$@\"",
                                         "sh",
                                         dir.Path().string(),
                                         MERVANO_DOOR_PATH};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.out.find("Mervano Registry Version 2.0"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("usage:"), std::string::npos);
        EXPECT_EQ(run.out.find("commit"), std::string::npos);
    }
}

}  // namespace
}  // namespace toolstest
