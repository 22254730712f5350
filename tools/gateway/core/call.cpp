#include "tools/gateway/core/call.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "tools/common/dropfile/call_info.h"
#include "tools/common/nodes/door_sys_writer.h"
#include "tools/gateway/core/door_environment.h"

namespace tools {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The door's line is read and written a chunk at a time, and keys for it queue up to this.
constexpr std::size_t Chunk = 4096;
constexpr std::size_t DoorQueueLimit = 8 * 1024;
// The door's screen is read this much at a time at most.
constexpr std::size_t ScreenChunk = 16 * 1024;
// What a piece of the door's screen can grow to on the wire: twofold as code page 437 (0xFF
// doubled by telnet); fourfold as UTF-8 (threefold), where an SGR reset of three bytes also
// gains the PC's colours; ninefold as ISO 8859-1 with line drawing.
constexpr std::size_t Cp437Growth = 2;
constexpr std::size_t Utf8Growth = 4;
constexpr std::size_t Latin1Growth = Latin1Screen::MostGrowth;
static_assert(3 + PcColours::MostGrowth <= 3 * Utf8Growth);
static_assert(3 + PcColours::MostGrowth + 5 <= 3 * Latin1Growth);
constexpr long GuestBaud = 38400;
// The stall limit is checked a few times over its span, and at least every five seconds.
constexpr auto StallChecksMost = 5s;
// After a hang-up the door runs out on its own (its writes fail at once); past these it is
// told to end (SIGTERM, through its own exit), then killed.
constexpr auto DoorEndGrace = 5s;
constexpr auto DoorKillGrace = 5s;
// The door's last screen, and the goodbye, get this long to reach the caller.
constexpr auto FinalLinger = 10s;
constexpr auto GoodbyeLinger = 2s;

}  // namespace

const char* CallEndName(CallEnd end) {
    switch (end) {
        case CallEnd::None:
            return "open";
        case CallEnd::Quit:
            return "quit";
        case CallEnd::HangUp:
            return "hang-up";
        case CallEnd::DoorEnded:
            return "door-ended";
        case CallEnd::Limit:
            return "limit";
        case CallEnd::Shutdown:
            return "shutdown";
    }
    return "?";
}

std::string FormatPeer(const CallerPeer& peer) {
    const bool v6 = peer.address.find(':') != std::string::npos;
    return (v6 ? "[" + peer.address + "]" : peer.address) + ":" + std::to_string(peer.port);
}

std::string PeerFields(const CallerPeer& peer) {
    std::string text = "peer=" + FormatPeer(peer) + " via=" + (peer.via.empty() ? "-" : peer.via);
    if (!peer.login.board.empty()) text += " board=" + peer.login.board;
    return text;
}

Call::Call(EventLoop& loop, const CallSettings& settings, const GatewayLog& log,
           std::unique_ptr<CallerLink> link, NodeDirectory node, int nodeNumber)
    : loop_(loop),
      settings_(settings),
      log_(log),
      link_(std::move(link)),
      node_(std::in_place, std::move(node)),
      nodeNumber_(nodeNumber),
      started_(Clock::now()),
      probeTimer_(loop),
      loginTimer_(loop),
      stallTimer_(loop),
      doorTimer_(loop),
      lastProgress_(started_) {}

Call::~Call() {
    if (link_) link_->SetListener(nullptr);
    if (lineWatched_) loop_.Forget(door_->Line());
}

void Call::Start() {
    link_->SetListener(this);
    log_.Event("call " + Describe());
    // The cursor position is asked for to learn whether the terminal takes ANSI, and, after
    // the probe's glyph at the first column, how it shows the glyph's bytes. A caller who
    // was said to have no ANSI (by the option, or by a terminal type the transport vouches
    // for) is sent no escape sequence. A type that vouches for ANSI says nothing of the
    // charset: a board's caller may sit at any terminal, and only the glyph's answer tells.
    const CallerTerminal told = link_->Terminal();
    const bool noAnsi = told.ansi == TerminalAnsi::No || settings_.ansi == AnsiChoice::No;
    probeGlyph_ = !noAnsi && settings_.charset == CharsetChoice::Detect && !told.utf8;
    asked_ = !noAnsi && (probeGlyph_ || (settings_.ansi == AnsiChoice::Detect &&
                                         told.ansi == TerminalAnsi::Unknown));
    if (probeGlyph_) link_->Send(std::string("\r").append(ProbeGlyph));
    if (asked_) link_->Send(CursorReportScanner::Request);
    WatchForStall();
    probeTimer_.After(ProbeWindow, [this] { EndProbe(); });
    loginTimer_.After(settings_.loginLimit, [this] {
        End(CallEnd::Limit);
        probeTimer_.Cancel();
        stage_ = Stage::Ending;
        CloseLink(GoodbyeLinger);
        ReleaseNode();
    });
    MaybeEndProbe();
}

// Who calls: the answers to the cursor position request and the terminal type, as soon as
// both are in, or whatever is in when the window closes.
void Call::MaybeEndProbe() {
    if (stage_ != Stage::Probing) return;
    const CallerTerminal terminal = link_->Terminal();
    const bool ansiKnown = settings_.ansi != AnsiChoice::Detect || cursorReport_.Found() ||
                           terminal.ansi != TerminalAnsi::Unknown;
    bool charsetKnown = terminal.utf8;
    switch (settings_.charset) {
        case CharsetChoice::Cp437:
        case CharsetChoice::Utf8:
        case CharsetChoice::Latin1:
            charsetKnown = true;
            break;
        case CharsetChoice::Detect:
            if (probeGlyph_) {
                // The answer decides, or, where it says nothing, the type.
                charsetKnown =
                    charsetKnown || (cursorReport_.Found() &&
                                     (CharsetFromProbe(GlyphColumns()) || terminal.settled));
                break;
            }
            [[fallthrough]];
        case CharsetChoice::Auto:
            charsetKnown = charsetKnown || terminal.settled;
            break;
    }
    if (ansiKnown && charsetKnown) EndProbe();
}

void Call::EndProbe() {
    if (stage_ != Stage::Probing) return;
    probeTimer_.Cancel();
    terminal_ = link_->Terminal();
    // A terminal type the transport vouches for answers for the terminal; otherwise its
    // cursor position report does.
    const bool detected = terminal_.ansi == TerminalAnsi::Unknown
                              ? cursorReport_.Found()
                              : terminal_.ansi == TerminalAnsi::Yes;
    ansi_ = settings_.ansi == AnsiChoice::Yes || (settings_.ansi == AnsiChoice::Detect && detected);
    std::optional<int> moved;
    if (probeGlyph_ && cursorReport_.Found()) moved = GlyphColumns();
    charset_ = ChooseCharset(probeGlyph_                                  ? CharsetChoice::Detect
                             : settings_.charset == CharsetChoice::Detect ? CharsetChoice::Auto
                                                                          : settings_.charset,
                             terminal_, moved);
    probed_ = true;
    if (asked_) link_->Send(ProbeErase);
    pcColours_ = ansi_ && charset_.charset != Charset::Cp437;
    latin1_ = Latin1Screen(ansi_);
    if (pcColours_) link_->Send(PcColours::Start);
    // A name the connection brought is taken as if typed at the prompt: a board's login at
    // once, a user name the client chose unless the caller is to be asked.
    const CallerLogin& login = Peer().login;
    if (login.vouched || !settings_.askName) name_ = GivenName(login);
    if (!name_.empty()) {
        StartDoor();
    } else if (settings_.askName) {
        stage_ = Stage::AskingName;
        SendText(NamePrompt::Question);
        TakeName();
    } else {
        name_ = "Guest";
        StartDoor();
    }
}

void Call::OnCallerInput() {
    // Answers to the caller's telnet negotiation may be waiting for it too.
    WatchForStall();
    switch (stage_) {
        case Stage::Probing:
            // Only the terminal's answer counts; keys typed before the first prompt are dropped.
            scratch_.clear();
            while (link_->Receive(scratch_, Chunk) > 0) {
                cursorReport_.Feed(scratch_);
                scratch_.clear();
            }
            MaybeEndProbe();
            break;
        case Stage::AskingName:
            TakeName();
            break;
        case Stage::InDoor:
            PumpToDoor();
            break;
        case Stage::Ending:
            link_->DiscardInput();
            break;
    }
}

void Call::OnCallerRoom() {
    if (stage_ == Stage::AskingName) TakeName();
    if (stage_ == Stage::InDoor || stage_ == Stage::Ending) UpdateDoorWatch();
}

void Call::OnCallerTerminal() {
    // After the probe only the window can still change; the log's end line shows the last.
    if (probed_) terminal_ = link_->Terminal();
    MaybeEndProbe();
}

void Call::OnCallerGone() {
    End(CallEnd::HangUp);
    probeTimer_.Cancel();
    loginTimer_.Cancel();
    stallTimer_.Cancel();
    stage_ = Stage::Ending;
    HangUpDoor();
    // No door runs, or one has ended with its screen still on the line: there is no one to
    // show it to.
    if (!door_ || !door_->Running()) DoorFinished();
}

void Call::TakeName() {
    scratch_.clear();
    // Keys are taken only as far as their echo has room: an Enter on an empty line costs the
    // most (the question again), and a caller who types without reading is not read either.
    const auto room = [this] {
        return std::min(Chunk, link_->OutputRoom() / (2 + NamePrompt::Question.size()));
    };
    while (stage_ == Stage::AskingName && room() > 0 && link_->Receive(scratch_, room()) > 0) {
        std::string keys;
        DecodeInto(scratch_, keys);
        scratch_.clear();
        std::string_view rest = keys;
        while (!rest.empty() && stage_ == Stage::AskingName) {
            std::string echo;
            std::size_t taken = 0;
            const NamePrompt::Outcome outcome = prompt_.Feed(rest, echo, taken);
            rest.remove_prefix(taken);
            SendText(echo);
            if (outcome == NamePrompt::Outcome::EmptyLine) SendText(NamePrompt::Question);
            if (outcome == NamePrompt::Outcome::Done) {
                name_ = prompt_.Name();
                // What was typed after Enter waits for the door.
                toDoor_.Append(rest.substr(0, DoorQueueLimit));
                StartDoor();
            }
        }
    }
}

void Call::StartDoor() {
    loginTimer_.Cancel();
    stage_ = Stage::InDoor;
    CallInfo call;
    call.callerName = name_;
    call.local = false;
    call.baudRate = terminal_.speed > 0 ? terminal_.speed : GuestBaud;
    call.minutesLeft = settings_.minutes;
    call.ansi = ansi_;
    call.node = nodeNumber_;
    try {
        node_->LinkDoorFiles(settings_.doorDir);
        WriteDoorSys(*node_, call);
        door_ =
            std::make_unique<DoorProcess>(settings_.doorBinary, node_->Fd(), settings_.doorErrFd,
                                          DoorEnvironment(settings_.doorEnvironment, Peer().login));
    } catch (const std::exception& fault) {
        log_.Fault("node " + std::to_string(nodeNumber_) +
                   ": the door cannot start: " + fault.what());
        End(CallEnd::DoorEnded);
        stage_ = Stage::Ending;
        // The caller hears it, as from a board's launcher, before the line is closed.
        CloseLink(GoodbyeLinger, DoorUnavailableLine);
        ReleaseNode();
        return;
    }
    log_.Event("door " + Describe());
    UpdateDoorWatch();
    PumpToDoor();
}

std::size_t Call::Growth() const {
    switch (charset_.charset) {
        case Charset::Utf8:
            return Utf8Growth;
        case Charset::Latin1:
            return Latin1Growth;
        case Charset::Cp437:
            break;
    }
    return Cp437Growth;
}

// The probe's glyph was written at the first column: how many columns it took.
int Call::GlyphColumns() const {
    return cursorReport_.Column() - 1;
}

std::string Call::GivenName(const CallerLogin& login) {
    std::string given;
    if (login.utf8) {
        base::Utf8ToCp437().Feed(login.name, given);
    } else {
        DecodeInto(login.name, given);
        decoder_ = base::Utf8ToCp437();  // a character the name cut short is not the first key's
    }
    return NamePrompt::Clean(given);
}

void Call::DecodeInto(std::string_view typed, std::string& cp437) {
    switch (charset_.charset) {
        case Charset::Utf8:
            decoder_.Feed(typed, cp437);
            break;
        case Charset::Latin1:
            AppendLatin1AsCp437(typed, cp437);
            break;
        case Charset::Cp437:
            cp437.append(typed);
            break;
    }
}

void Call::SendText(std::string_view cp437) {
    if (cp437.empty()) return;
    std::string shown;
    switch (charset_.charset) {
        case Charset::Utf8:
            base::AppendCp437TextAsUtf8(shown, cp437);
            link_->Send(shown);
            break;
        case Charset::Latin1:
            latin1_.Feed(cp437, shown);
            link_->Send(shown);
            break;
        case Charset::Cp437:
            link_->Send(cp437);
            break;
    }
    WatchForStall();
}

// The last lines to a caller who is still there, and the terminal given back as it was found
// (its own set, its own colours) for what the caller does after the call.
void Call::CloseLink(std::chrono::milliseconds linger, std::string_view lastLines) {
    std::string back;
    if (probed_ && charset_.charset == Charset::Latin1 && ansi_) back += Latin1Screen::Restore;
    if (pcColours_) back += "\x1b[0m";
    back += lastLines;
    if (!back.empty()) link_->Send(back);
    link_->Close(linger);
}

void Call::SendScreen(std::string_view cp437) {
    if (!pcColours_) {
        SendText(cp437);
        return;
    }
    std::string kept;
    kept.reserve(cp437.size() + 64);
    colours_.Feed(cp437, kept);
    SendText(kept);
}

// Keys move on until the link has none left or the door's line takes no more: then the
// link's next input, or room on the line, brings the rest. Stopping while both still could
// move would strand keys in a full link, which reads its connection no more, with nothing
// left to wake the call.
void Call::PumpToDoor() {
    if (stage_ != Stage::InDoor || !door_ || door_->Line() < 0) return;
    bool linkEmpty = false;
    while (!linkEmpty) {
        while (toDoor_.Size() < DoorQueueLimit) {
            scratch_.clear();
            if (link_->Receive(scratch_, DoorQueueLimit - toDoor_.Size()) == 0) {
                linkEmpty = true;
                break;
            }
            std::string keys;
            DecodeInto(scratch_, keys);
            toDoor_.Append(keys);
        }
        WriteDoor();
        if (!toDoor_.Empty()) break;
    }
    UpdateDoorWatch();
}

void Call::WriteDoor() {
    if (!door_ || door_->Line() < 0 || toDoor_.Empty()) return;
    const std::string_view keys = toDoor_.Front();
    const ssize_t n = send(door_->Line(), keys.data(), keys.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        toDoor_.Consume(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        // The door no longer reads: it is on its way out.
        toDoor_.Clear();
    }
}

void Call::ReadDoor() {
    const std::size_t room = link_->Finished() ? ScreenChunk : link_->OutputRoom() / Growth();
    if (room == 0) return;
    char buffer[ScreenChunk];
    const ssize_t n = read(door_->Line(), buffer, std::min(room, sizeof buffer));
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        doorOutputDone_ = true;
        DropDoorLine();
        if (!door_->Running()) DoorFinished();
        return;
    }
    if (!link_->Finished()) SendScreen({buffer, static_cast<std::size_t>(n)});
}

void Call::OnDoorLine(short revents) {
    if ((revents & POLLOUT) != 0) {
        WriteDoor();
        PumpToDoor();
    }
    if (door_ && door_->Line() >= 0 && (revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadDoor();
    UpdateDoorWatch();
}

// The line is watched for what can move now; while neither way can, it is not watched at
// all (a closed door would otherwise report its hang-up on every round).
void Call::UpdateDoorWatch() {
    if (!door_ || door_->Line() < 0) return;
    short events = 0;
    const bool room = link_->Finished() || link_->OutputRoom() / Growth() > 0;
    if (room && !doorOutputDone_) events |= POLLIN;
    if (!toDoor_.Empty()) events |= POLLOUT;
    const int line = door_->Line();
    if (events == 0) {
        if (lineWatched_) loop_.Forget(line);
        lineWatched_ = false;
    } else if (!lineWatched_) {
        loop_.Watch(line, events, [this](short revents) { OnDoorLine(revents); });
        lineWatched_ = true;
    } else {
        loop_.SetEvents(line, events);
    }
}

void Call::DropDoorLine() {
    if (!door_) return;
    if (lineWatched_) loop_.Forget(door_->Line());
    lineWatched_ = false;
    door_->CloseLine();
    toDoor_.Clear();
}

void Call::CheckDoor() {
    if (!door_ || !door_->CheckEnded()) return;
    doorTimer_.Cancel();
    const int status = door_->Status();
    End(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CallEnd::Quit : CallEnd::DoorEnded);
    if (doorOutputDone_ || door_->Line() < 0) {
        DoorFinished();
        return;
    }
    // What the door wrote last is still on the line (or a child it left behind still writes
    // there): it goes to the caller first.
    doorTimer_.After(FinalLinger, [this] { DoorFinished(); });
    UpdateDoorWatch();
}

void Call::DoorFinished() {
    DropDoorLine();
    if (door_) door_->EndSession();
    doorTimer_.Cancel();
    stallTimer_.Cancel();
    stage_ = Stage::Ending;
    if (!link_->Finished()) CloseLink(FinalLinger);
    ReleaseNode();
}

// Nothing runs on the node any more, and nothing will: it is free for the next caller, and
// for a board or another gateway on the same directory.
void Call::ReleaseNode() {
    node_.reset();
}

std::unique_ptr<CallerLink> Call::TakeLink() {
    link_->SetListener(nullptr);
    return std::move(link_);
}

// The caller has gone: keys not yet taken are dropped and the door's line closed, so that the
// door's next write fails and it ends as on a dropped carrier.
void Call::HangUpDoor() {
    if (!door_ || !door_->Running()) return;
    DropDoorLine();
    door_->Signal(SIGHUP);
    doorTimer_.After(DoorEndGrace, [this] {
        door_->Signal(SIGTERM);
        doorTimer_.After(DoorKillGrace, [this] { door_->Signal(SIGKILL); });
    });
}

void Call::Shutdown() {
    End(CallEnd::Shutdown);
    probeTimer_.Cancel();
    loginTimer_.Cancel();
    stallTimer_.Cancel();
    if (door_ && door_->Running()) {
        door_->Signal(SIGTERM);
        DropDoorLine();
        doorTimer_.After(DoorKillGrace, [this] { door_->Signal(SIGKILL); });
    }
    stage_ = Stage::Ending;
    if (!link_->Finished()) {
        link_->DiscardOutput();
        CloseLink(GoodbyeLinger, Goodbye);
    }
    if (!door_ || !door_->Running()) DoorFinished();
}

// A connection that holds bytes for the caller and has taken none of them for the stall
// limit is treated as a hang-up: a caller who never reads cannot hold a node or a door. It is
// watched only while bytes wait for it, so that idle callers cost no wakeups.
void Call::WatchForStall() {
    if (stallTimer_.Armed() || link_->Finished() || link_->Unsent() == 0 ||
        stage_ == Stage::Ending) {
        return;
    }
    lastBytesOut_ = link_->BytesOut();
    lastProgress_ = Clock::now();
    ScheduleStallCheck();
}

void Call::CheckStall() {
    if (link_->Finished() || link_->Unsent() == 0) return;
    const auto now = Clock::now();
    const std::uint64_t out = link_->BytesOut();
    if (out != lastBytesOut_) {
        lastBytesOut_ = out;
        lastProgress_ = now;
    } else if (now - lastProgress_ >= settings_.stallLimit) {
        End(CallEnd::HangUp);
        link_->DiscardOutput();
        link_->Close(0ms);
        return;
    }
    ScheduleStallCheck();
}

void Call::ScheduleStallCheck() {
    const auto every = std::min<std::chrono::milliseconds>(
        std::chrono::milliseconds(settings_.stallLimit) / 4, StallChecksMost);
    stallTimer_.After(std::max(every, std::chrono::milliseconds(100)), [this] { CheckStall(); });
}

void Call::End(CallEnd end) {
    if (end_ == CallEnd::None) end_ = end;
}

std::string Call::Describe() const {
    std::string text = "node=" + std::to_string(nodeNumber_) + " " + PeerFields(Peer());
    if (!probed_) return text;
    text += std::string(" term=") + (terminal_.type.empty() ? "-" : terminal_.type);
    if (terminal_.columns > 0) {
        text += " size=" + std::to_string(terminal_.columns) + "x" + std::to_string(terminal_.rows);
    }
    text += std::string(" charset=") + CharsetName(charset_.charset) +
            " by=" + CharsetSourceName(charset_.by) + " ansi=" + (ansi_ ? "yes" : "no");
    return text;
}

void Call::LogEnd() const {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started_).count();
    std::string text = "end " + Describe() + " duration=" + std::to_string(seconds) + "s" +
                       " in=" + std::to_string(link_->BytesIn()) +
                       " out=" + std::to_string(link_->BytesOut()) + " how=" + CallEndName(end_);
    if (door_) text += " door=" + DescribeStatus(door_->Status());
    // The name last, quoted: whatever it holds, the fields before it stay readable.
    if (probed_) {
        std::string name;
        base::AppendCp437TextAsUtf8(name, name_);
        text += " name=\"" + name + "\"";
    }
    log_.Event(text);
}

}  // namespace tools
