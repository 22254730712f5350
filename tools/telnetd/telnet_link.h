// The telnet side of a session: what the client sends, decoded for the door, and what the
// door sends, encoded for the client. No sockets here; the relay moves the bytes.
#pragma once

#include <cstddef>
// libtelnet.h uses size_t without declaring it: <cstddef> must come first.
#include <libtelnet.h>

#include <string>
#include <string_view>

namespace tools {

class TelnetLink {
  public:
    // Queues the server's offer: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL and DO BINARY.
    TelnetLink();
    ~TelnetLink();
    TelnetLink(const TelnetLink&) = delete;
    TelnetLink& operator=(const TelnetLink&) = delete;

    // Bytes from the client; their data, with CR LF and CR NUL as CR, goes to ToDoor().
    void FromClient(std::string_view bytes);
    // Bytes from the door, escaped for the wire, go to ToClient().
    void FromDoor(std::string_view bytes);

    std::string& ToDoor() { return toDoor_; }
    std::string& ToClient() { return toClient_; }
    // The client broke the protocol beyond repair.
    bool Failed() const { return failed_; }

  private:
    static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    void TakeData(std::string_view data);

    telnet_t* telnet_;
    std::string toDoor_;
    std::string toClient_;
    bool afterCr_ = false;
    bool failed_ = false;
};

}  // namespace tools
