#include "tools/common/options/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "base/escaped_text.h"
#include "mervano_version.h"

namespace tools {
namespace {

// getopt_long's codes: 1 for an operand (the "-" mode of the option string), ':' and '?'
// for errors, and these for the options themselves.
constexpr int HelpCode = 0x100;
constexpr int VersionCode = 0x101;
constexpr int FirstOptionCode = 0x102;

constexpr std::size_t UsageWidth = 100;

std::string Spelled(const std::string& name, const std::string& valueName) {
    return "--" + name + (valueName.empty() ? "" : " " + valueName);
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string operands, std::string summary)
    : program_(std::move(program)), operands_(std::move(operands)), summary_(std::move(summary)) {}

CommandLine& CommandLine::Flag(std::string name, std::string help, std::function<void()> take) {
    options_.push_back(
        {std::move(name), "", std::move(help), [take = std::move(take)](const std::string&) {
             take();
             return std::string();
         }});
    return *this;
}

CommandLine& CommandLine::Value(std::string name, std::string valueName, std::string help,
                                OptionTaker take) {
    options_.push_back({std::move(name), std::move(valueName), std::move(help), std::move(take)});
    return *this;
}

CommandLine& CommandLine::Operands(std::size_t least, std::size_t most, std::string expected) {
    leastOperands_ = least;
    mostOperands_ = most;
    expected_ = std::move(expected);
    return *this;
}

ParsedCommand CommandLine::Parse(const std::vector<std::string>& args) const {
    std::vector<std::string> words{program_};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    std::vector<option> longOptions;
    longOptions.reserve(options_.size() + 3);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        longOptions.push_back({options_[i].name.c_str(),
                               options_[i].valueName.empty() ? no_argument : required_argument,
                               nullptr, FirstOptionCode + static_cast<int>(i)});
    }
    longOptions.push_back({"help", no_argument, nullptr, HelpCode});
    longOptions.push_back({"version", no_argument, nullptr, VersionCode});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    ParsedCommand parsed;
    const auto fail = [&](const std::string& what) {
        parsed.action = CommandAction::Error;
        parsed.text = what;
        parsed.usage = Usage();
        return parsed;
    };
    const auto nameOf = [&](int code) {
        if (code == HelpCode) return std::string("--help");
        if (code == VersionCode) return std::string("--version");
        return "--" + options_[static_cast<std::size_t>(code - FirstOptionCode)].name;
    };
    const auto isOption = [&](int code) {
        return code >= HelpCode && code < FirstOptionCode + static_cast<int>(options_.size());
    };

    // A fresh scan (optind 0 resets glibc's getopt), errors reported here, not by getopt.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv.data(), "-:", longOptions.data(), nullptr);
        if (code == -1) break;
        if (code == 1) {
            parsed.operands.emplace_back(optarg);
        } else if (code == HelpCode) {
            parsed.action = CommandAction::Help;
            parsed.text = Help();
            return parsed;
        } else if (code == VersionCode) {
            parsed.action = CommandAction::Version;
            parsed.text = VersionLine(program_);
            return parsed;
        } else if (code == ':') {
            const int missing = optopt;
            return fail(isOption(missing) ? nameOf(missing) + " needs a value"
                                          : "an option needs a value");
        } else if (code == '?') {
            if (isOption(optopt)) return fail(nameOf(optopt) + " takes no value");
            // The word as typed, escaped: a control byte in it must not reach a terminal.
            if (optopt > 0 && optopt < 0x100) {
                return fail("unknown option " +
                            base::Escaped(std::string("-") + static_cast<char>(optopt)));
            }
            return fail("unknown option " +
                        base::Escaped(argv[static_cast<std::size_t>(optind - 1)]));
        } else {
            const Option& chosen = options_[static_cast<std::size_t>(code - FirstOptionCode)];
            const std::string wrong = chosen.take(optarg != nullptr ? optarg : "");
            if (!wrong.empty()) return fail(wrong);
        }
    }
    // What follows "--" is operands, whatever it looks like.
    for (int i = optind; i < argc; ++i)
        parsed.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
    if (parsed.operands.size() < leastOperands_ || parsed.operands.size() > mostOperands_) {
        return fail(expected_);
    }
    return parsed;
}

std::string CommandLine::Usage() const {
    std::string usage = "usage: " + program_;
    const std::string indent(usage.size() + 1, ' ');
    std::size_t lineStart = 0;
    const auto add = [&](const std::string& word) {
        if (usage.size() - lineStart + 1 + word.size() > UsageWidth) {
            usage += "\n";
            lineStart = usage.size();
            usage += indent.substr(1);
        }
        usage += " " + word;
    };
    for (const Option& o : options_) add("[" + Spelled(o.name, o.valueName) + "]");
    if (!operands_.empty()) add(operands_);
    return usage;
}

std::string CommandLine::Help() const {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(options_.size() + 2);
    for (const Option& o : options_) rows.emplace_back(Spelled(o.name, o.valueName), o.help);
    rows.emplace_back("--help", "show this help and exit");
    rows.emplace_back("--version", "show the release and the commit of this build, and exit");
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());

    std::string text = Usage() + "\n" + summary_ + "\n\n";
    for (const auto& [spelled, help] : rows) {
        text += "  " + spelled + std::string(width - spelled.size() + 2, ' ') + help + "\n";
    }
    return text;
}

int PrintAnswer(const ParsedCommand& command) {
    const std::string& text = command.text;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

bool ParseCount(const std::string& text, long max, long& value) {
    long parsed = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || status != std::errc() || end != text.data() + text.size() || parsed < 0 ||
        parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace tools
