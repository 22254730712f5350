#include "tools/gateway/core/options.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/escaped_text.h"
#include "tools/gateway/core/listen_address.h"

namespace tools {

namespace {

// A taker for a whole number from `least` to `most`.
OptionTaker Number(const std::string& name, long least, long most, long& field) {
    return [name, least, most, &field](const std::string& value) {
        long number = 0;
        if (!ParseCount(value, most, number) || number < least) {
            return "--" + name + " takes " + std::to_string(least) + " to " + std::to_string(most);
        }
        field = number;
        return std::string();
    };
}

OptionTaker Seconds(const std::string& name, std::chrono::seconds& field) {
    return [name, &field](const std::string& value) {
        long number = 0;
        if (!ParseCount(value, 86400, number) || number < 1) {
            return "--" + name + " takes 1 to 86400 seconds";
        }
        field = std::chrono::seconds(number);
        return std::string();
    };
}

// A taker for one of a few words, each standing for a value.
template <typename Choice>
OptionTaker OneOf(const std::string& name, std::vector<std::pair<std::string, Choice>> words,
                  Choice& field) {
    return [name, words = std::move(words), &field](const std::string& value) {
        std::string listed;
        for (const auto& [word, choice] : words) {
            if (word == value) {
                field = choice;
                return std::string();
            }
            listed += (listed.empty() ? "" : &word == &words.back().first ? " or " : ", ") + word;
        }
        return "--" + name + " takes " + listed;
    };
}

constexpr std::size_t BoardTagLimit = 16;

// A board's tag as it stands in brackets before a caller's name: printable ASCII, no
// brackets, commas, quotes or backslashes.
bool IsBoardTag(const std::string& tag) {
    if (tag.empty() || tag.size() > BoardTagLimit) return false;
    return std::all_of(tag.begin(), tag.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F &&
               std::string_view("[],\"\\").find(c) == std::string_view::npos;
    });
}

template <typename Field>
OptionTaker Text(const std::string& name, Field& field) {
    return [name, &field](const std::string& value) {
        if (value.empty()) return "--" + name + " needs a value";
        field = value;
        return std::string();
    };
}

// --NAME [ADDR:]PORT: a port alone, or an address with its port (an address alone would be
// port 0); empty `address` for a port alone.
std::string TakePortOrAddress(const std::string& name, const std::string& value,
                              std::string& address, std::uint16_t& port) {
    const auto wrong = [&] {
        return "--" + name + " takes PORT or ADDR:PORT ([ADDR]:PORT for IPv6)";
    };
    long number = 0;
    if (ParseCount(value, 65535, number)) {
        address.clear();
        port = static_cast<std::uint16_t>(number);
        return {};
    }
    const std::size_t colon = value.rfind(':');
    if (colon == std::string::npos || value.back() == ']' ||
        !ParseCount(value.substr(colon + 1), 65535, number)) {
        return wrong();
    }
    ListenSpec spec;
    try {
        spec = ParseListenSpec(value, 0);
    } catch (const ListenSpecError&) {
        return wrong();
    }
    if (spec.port != number) return wrong();
    address = spec.host;
    port = spec.port;
    return {};
}

// A taker for a repeatable --NAME [ADDR:]PORT: each port where telnet listens (an empty host),
// or at its own address.
OptionTaker Ports(const std::string& name, std::vector<ListenSpec>& field) {
    return [name, &field](const std::string& value) {
        ListenSpec spec;
        std::string wrong = TakePortOrAddress(name, value, spec.host, spec.port);
        if (wrong.empty()) field.push_back(spec);
        return wrong;
    };
}

}  // namespace

ParsedCommand ParseTelnetdOptions(const std::vector<std::string>& args, TelnetdOptions& options) {
    long port = options.port;
    CommandLine line(
        "mervano-telnetd", "<door-directory>",
        "The caller gateway: callers by telnet, SSH or a web page, and boards' callers "
        "by rlogin, each on a node of their own with the door.");
    line.Value("listen", "ADDR[:PORT]",
               "an address or host name to listen on, repeatable (default 127.0.0.1)",
               [&](const std::string& value) {
                   if (value.empty()) return std::string("--listen needs an address");
                   options.listen.push_back(value);
                   return std::string();
               })
        .Value("port", "N", "the port for addresses given without one (default 2323; 0: any)",
               Number("port", 0, 65535, port))
        .Value("nodes", "N", "callers at once (default 4)", Number("nodes", 1, 999, options.nodes))
        .Value("per-address", "N", "callers at once from one address (default 2)",
               Number("per-address", 1, 999, options.perAddress))
        .Value("per-network", "V4BITS,V6BITS",
               "the leading bits of an address that --per-address counts as one address "
               "(default 32,64: an IPv6 caller's /64 is one address)",
               [&](const std::string& value) {
                   const std::size_t comma = value.find(',');
                   long v4 = 0;
                   long v6 = 0;
                   if (comma == std::string::npos || !ParseCount(value.substr(0, comma), 32, v4) ||
                       !ParseCount(value.substr(comma + 1), 128, v6)) {
                       return std::string(
                           "--per-network takes V4BITS,V6BITS: 0 to 32, then 0 "
                           "to 128 (as 24,56)");
                   }
                   options.perNetwork = {static_cast<int>(v4), static_cast<int>(v6)};
                   return std::string();
               })
        .Flag("ask-name",
              "ask each caller's name, but not one a board sent (otherwise Guest, or the SSH "
              "user name or the board's name)",
              [&] { options.call.askName = true; })
        .Value(
            "ansi", "yes|no|detect",
            "ANSI for callers (default detect: by a cursor position report)",
            OneOf<AnsiChoice>(
                "ansi",
                {{"yes", AnsiChoice::Yes}, {"no", AnsiChoice::No}, {"detect", AnsiChoice::Detect}},
                options.call.ansi))
        .Value("charset", "detect|auto|cp437|utf8|latin1",
               "the callers' character set (default detect: by how the terminal shows a "
               "character; auto: from the terminal type)",
               OneOf<CharsetChoice>("charset",
                                    {{"detect", CharsetChoice::Detect},
                                     {"auto", CharsetChoice::Auto},
                                     {"cp437", CharsetChoice::Cp437},
                                     {"utf8", CharsetChoice::Utf8},
                                     {"latin1", CharsetChoice::Latin1}},
                                    options.call.charset))
        .Value("minutes", "N", "each caller's time in the door (default 60)",
               Number("minutes", 1, 9999, options.call.minutes))
        .Value("node-dir", "DIR", "where node1, node2 ... are made (default: the door directory)",
               Text("node-dir", options.nodeRoot))
        .Value("door-binary", "PATH", "the door program (default: mervano beside this one)",
               Text("door-binary", options.call.doorBinary))
        .Value("login-limit", "SECONDS", "time a caller has to log in (default 120)",
               Seconds("login-limit", options.call.loginLimit))
        .Value("stall-limit", "SECONDS",
               "a caller who takes nothing sent for this long is hung up (default 60)",
               Seconds("stall-limit", options.call.stallLimit))
        .Value("user", "NAME",
               "run as this user, and the doors too, once the ports are bound (started as root "
               "without it, the doors run as root)",
               Text("user", options.user))
        .Flag("inetd", "serve the one connection on standard input/output (inetd, systemd)",
              [&] { options.inetd = true; })
        .Value("log", "FILE", "log to FILE, reopened on SIGHUP (default: standard error)",
               Text("log", options.logFile))
        .Flag("syslog", "log to the system log (default: standard error)",
              [&] { options.syslog = true; })
        .Value("sessions", "N", "stop after N callers (default: until stopped)",
               Number("sessions", 0, 1000000, options.sessions))
        .Value("rlogin", "[ADDR:]PORT",
               "serve boards linking their callers in by rlogin on PORT, where telnet listens "
               "or at ADDR only; repeatable",
               Ports("rlogin", options.rlogin))
        .Value("rlogin-from", "ADDR[/PREFIX]",
               "a board's address that may use --rlogin, repeatable (default: loopback only)",
               [&](const std::string& value) {
                   AddressRange range;
                   std::string error;
                   if (!AddressRange::Parse(value, range, error)) {
                       return "--rlogin-from " + base::Escaped(error);
                   }
                   options.rloginFrom.push_back(range);
                   return std::string();
               })
        .Value("rlogin-tags", "TAG,...",
               "let in by rlogin only callers whose name is led by one of these [TAG]s",
               [&](const std::string& value) {
                   std::size_t at = 0;
                   while (at <= value.size()) {
                       const std::size_t comma = std::min(value.find(',', at), value.size());
                       const std::string tag = value.substr(at, comma - at);
                       if (!IsBoardTag(tag)) {
                           return "--rlogin-tags " + base::Escaped(value) +
                                  ": each tag is 1 to 16 printable characters, without "
                                  "brackets, commas, quotes or backslashes";
                       }
                       options.rloginTags.push_back(tag);
                       at = comma + 1;
                   }
                   return std::string();
               })
        .Value("web", "[ADDR:]PORT",
               "serve the web terminal on PORT too, where telnet listens or at ADDR only "
               "(0: any port)",
               [&](const std::string& value) {
                   std::string wrong =
                       TakePortOrAddress("web", value, options.webAddress, options.webPort);
                   options.web = wrong.empty();
                   return wrong;
               })
        .Value("web-files", "DIR", "the web page's files (default: as built or installed)",
               Text("web-files", options.webFiles))
        .Value("web-proxy", "ADDR",
               "a reverse proxy in front of the web port, whose X-Forwarded-For names the "
               "caller; repeatable",
               [&](const std::string& value) {
                   const std::string address = CanonicalAddress(value);
                   if (address.empty())
                       return "--web-proxy " + base::Escaped(value) + ": not a numeric address";
                   options.webProxies.push_back(address);
                   return std::string();
               })
        .Value("web-host", "NAME",
               "a name the web page is asked for by besides this machine's addresses and "
               "localhost (behind a proxy, the name the proxy passes on); repeatable",
               [&](const std::string& value) {
                   std::string name = value;
                   if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
                       name = name.substr(1, name.size() - 2);
                   }
                   if (!IsHostName(name) && CanonicalAddress(name).empty()) {
                       return "--web-host " + base::Escaped(value) +
                              ": not a host name or a numeric address (give it without a port)";
                   }
                   options.webHosts.push_back(name);
                   return std::string();
               })
        .Value("ssh", "[ADDR:]PORT",
               "take SSH callers on PORT too, where telnet listens or at ADDR only (0: any "
               "port); repeatable",
               Ports("ssh", options.ssh))
        .Value("ssh-host-key", "FILE",
               "the SSH host key, made there when missing (default "
               "/var/lib/mervano/ssh_host_ed25519_key)",
               Text("ssh-host-key", options.sshHostKey))
        .Flag("ssh-fingerprint", "print the SSH host key's fingerprint and exit",
              [&] { options.sshFingerprint = true; })
        .Operands(0, 1, "expected the door directory");
    ParsedCommand parsed = line.Parse(args);
    if (parsed.action != CommandAction::Run) return parsed;
    // The fingerprint is a question about the key alone.
    if (options.sshFingerprint) return parsed;
    if (parsed.operands.empty()) {
        parsed.action = CommandAction::Error;
        parsed.text = "expected the door directory";
        parsed.usage = line.Usage();
        return parsed;
    }
    if (options.syslog && !options.logFile.empty()) {
        parsed.action = CommandAction::Error;
        parsed.text = "--log and --syslog exclude each other";
        parsed.usage = line.Usage();
        return parsed;
    }
    // inetd hands over one telnet connection, and the gateway listens on no port of its own.
    const std::pair<bool, const char*> listening[] = {{options.web, "--web"},
                                                      {!options.ssh.empty(), "--ssh"},
                                                      {!options.rlogin.empty(), "--rlogin"}};
    for (const auto& [given, option] : listening) {
        if (!given || !options.inetd) continue;
        parsed.action = CommandAction::Error;
        parsed.text = std::string(option) + " and --inetd exclude each other";
        parsed.usage = line.Usage();
        return parsed;
    }
    options.port = static_cast<std::uint16_t>(port);
    options.call.doorDir = parsed.operands[0];
    return parsed;
}

}  // namespace tools
