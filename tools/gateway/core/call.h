// One caller on one node, from the moment the gateway admits them to the moment their door is
// gone: who calls (ANSI detection, terminal type, the name), then the door, with the caller's
// keys and the door's screen moved between the link and the door's line through bounded
// queues, translated when the caller's terminal speaks UTF-8. The node is held until the door
// has ended and its last screen is handed to the link (or no door is to run); the link may
// still be sending it then, but that is the link's alone. Nothing here knows the transport.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "tools/common/events/byte_queue.h"
#include "tools/common/events/loop.h"
#include "tools/common/nodes/directory.h"
#include "tools/common/nodes/door_process.h"
#include "tools/gateway/core/caller_charset.h"
#include "tools/gateway/core/caller_link.h"
#include "tools/gateway/core/cursor_report.h"
#include "tools/gateway/core/latin1_screen.h"
#include "tools/gateway/core/log.h"
#include "tools/gateway/core/name_prompt.h"
#include "tools/gateway/core/pc_colours.h"

namespace tools {

enum class AnsiChoice { Yes, No, Detect };

struct CallSettings {
    std::filesystem::path doorDir;
    std::filesystem::path doorBinary;
    bool askName = false;
    AnsiChoice ansi = AnsiChoice::Detect;
    CharsetChoice charset = CharsetChoice::Detect;
    long minutes = 60;
    // From connect to the door's start (the name asked): a caller slower than this is let go.
    std::chrono::seconds loginLimit{120};
    // A connection that takes nothing of what is queued for it this long is a hang-up.
    std::chrono::seconds stallLimit{60};
    int doorErrFd = -1;  // the door's standard error; -1: /dev/null
    // The door's whole environment, NAME=VALUE each (see DoorBaseEnvironment).
    std::vector<std::string> doorEnvironment = DoorProcess::InheritedEnvironment();
};

// How a call ended, as the log says it.
enum class CallEnd {
    None,
    Quit,       // the door ended normally while the caller was there
    HangUp,     // the caller went away, or took nothing for too long
    DoorEnded,  // the door could not start, failed, or was killed
    Limit,      // the caller took too long to log in
    Shutdown,   // the gateway was stopped
};
const char* CallEndName(CallEnd end);

class Call final : private CallerLink::Listener {
  public:
    inline static constexpr std::string_view Goodbye =
        "\r\nThe system is going down - goodbye.\r\n";
    // How long a terminal has to answer the cursor position request and name itself.
    static constexpr std::chrono::milliseconds ProbeWindow{2000};
    // After the probe: the start of the line blanked, over the probe's glyph and whatever a
    // terminal without ANSI showed of the question or echoed of its own answer (a cooked tty
    // behind netcat shows "^[[24;80R"). Blanks, not an erase sequence: such a terminal would
    // show that too.
    inline static constexpr std::string_view ProbeErase = "\r                    \r";

    Call(EventLoop& loop, const CallSettings& settings, const GatewayLog& log,
         std::unique_ptr<CallerLink> link, NodeDirectory node, int nodeNumber);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    void Start();
    // The gateway is stopping: the goodbye line, and the door ended through its own exit.
    void Shutdown();
    // A child of the gateway's has ended: it may be this call's door.
    void CheckDoor();

    // The door's process while it runs; 0 before it starts and once it has ended.
    pid_t DoorPid() const { return door_ && door_->Running() ? door_->Pid() : 0; }
    int Node() const { return nodeNumber_; }
    const CallerPeer& Peer() const { return link_->Peer(); }
    // The node, and the place among its address's calls, are this call's: a door runs, or
    // its screen is still on its way to the link, or the caller is yet to reach it.
    bool HoldsNode() const { return node_.has_value(); }
    void LogEnd() const;
    // Once the node is given up: the link, to be left to finish on its own (Finished). The
    // call is destroyed next.
    std::unique_ptr<CallerLink> TakeLink();

  private:
    enum class Stage { Probing, AskingName, InDoor, Ending };

    void OnCallerInput() override;
    void OnCallerRoom() override;
    void OnCallerTerminal() override;
    void OnCallerGone() override;

    void MaybeEndProbe();
    void EndProbe();
    int GlyphColumns() const;
    std::size_t Growth() const;
    void TakeName();
    void StartDoor();
    void PumpToDoor();
    void OnDoorLine(short revents);
    void ReadDoor();
    void WriteDoor();
    void UpdateDoorWatch();
    void DropDoorLine();
    void DoorFinished();
    void ReleaseNode();
    void HangUpDoor();
    void WatchForStall();
    void CheckStall();
    void ScheduleStallCheck();
    void End(CallEnd end);
    void SendText(std::string_view cp437);
    void SendScreen(std::string_view cp437);
    void CloseLink(std::chrono::milliseconds linger, std::string_view lastLines = {});
    void DecodeInto(std::string_view typed, std::string& cp437);
    // The name the connection brought, decoded and cleaned as a typed one; empty: none.
    std::string GivenName(const CallerLogin& login);
    std::string Describe() const;

    EventLoop& loop_;
    const CallSettings& settings_;
    const GatewayLog& log_;
    std::unique_ptr<CallerLink> link_;
    std::optional<NodeDirectory> node_;
    int nodeNumber_;
    std::chrono::steady_clock::time_point started_;

    Stage stage_ = Stage::Probing;
    bool probed_ = false;      // terminal_, charset_ and ansi_ are known
    bool asked_ = false;       // the cursor position was asked for
    bool probeGlyph_ = false;  // ... after the probe's glyph, for the charset
    CallEnd end_ = CallEnd::None;
    bool ansi_ = false;
    CharsetFinding charset_;
    // For a VT-style terminal (served UTF-8 or ISO 8859-1, with ANSI) the PC's colours are
    // kept.
    bool pcColours_ = false;
    PcColours colours_;
    Latin1Screen latin1_;
    CallerTerminal terminal_;
    std::string name_;
    CursorReportScanner cursorReport_;
    NamePrompt prompt_;
    base::Utf8ToCp437 decoder_;

    std::unique_ptr<DoorProcess> door_;
    bool lineWatched_ = false;
    bool doorOutputDone_ = false;
    ByteQueue toDoor_;
    std::string scratch_;

    ScopedTimer probeTimer_;
    ScopedTimer loginTimer_;
    ScopedTimer stallTimer_;
    ScopedTimer doorTimer_;
    std::uint64_t lastBytesOut_ = 0;
    std::chrono::steady_clock::time_point lastProgress_;
};

// "192.0.2.7:40022", "[2001:db8::1]:40022".
std::string FormatPeer(const CallerPeer& peer);
// Who called, as every log line about a caller says it: "peer=192.0.2.7:40022 via=telnet",
// and the board's tag for a caller a board linked in ("... via=rlogin board=XA").
std::string PeerFields(const CallerPeer& peer);

}  // namespace tools
