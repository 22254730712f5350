// One command-line parser for the tools, on getopt_long: long options (--name, --name VALUE
// or --name=VALUE) before, after or between the operands, "--" ending the options, and
// --help and --version on every tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

enum class CommandAction : std::uint8_t {
    Run,      // options taken, operands in `operands`
    Help,     // print `text` on standard output, exit 0
    Version,  // the same
    Error,    // `text` says what is wrong in one line; print it and `usage`, exit 2
};

struct ParsedCommand {
    CommandAction action = CommandAction::Run;
    std::vector<std::string> operands;
    // Help or Version: the text to print. Error: what is wrong.
    std::string text;
    std::string usage;
};

// What is wrong with an option's value; empty when nothing is.
using OptionTaker = std::function<std::string(const std::string& value)>;

class CommandLine {
  public:
    // program: "mervano-launch"; operands as the usage line shows them; summary: one line.
    CommandLine(std::string program, std::string operands, std::string summary);

    // --name, with no value.
    CommandLine& Flag(std::string name, std::string help, std::function<void()> take);
    // --name VALUE; valueName is how the help shows the value ("PATH", "N").
    CommandLine& Value(std::string name, std::string valueName, std::string help, OptionTaker take);
    // How many operands a run takes, and the error line for any other count.
    CommandLine& Operands(std::size_t least, std::size_t most, std::string expected);

    // Takes the options in order, each through its taker. args: without the program's name.
    ParsedCommand Parse(const std::vector<std::string>& args) const;

    std::string Usage() const;
    std::string Help() const;

  private:
    struct Option {
        std::string name;
        std::string valueName;  // empty: a flag
        std::string help;
        OptionTaker take;
    };

    std::string program_;
    std::string operands_;
    std::string summary_;
    std::vector<Option> options_;
    std::size_t leastOperands_ = 0;
    std::size_t mostOperands_ = 0;
    std::string expected_;
};

// Prints a Help or Version answer on standard output; returns the exit code for it.
int PrintAnswer(const ParsedCommand& command);

// A whole number from 0 to max, in decimal and nothing else.
bool ParseCount(const std::string& text, long max, long& value);

}  // namespace tools
