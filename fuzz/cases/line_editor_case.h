// The key routines, the line editor and the prompts under any stream of keys from a FOSSIL
// caller or the local keyboard, asked in any order until the keys are used up and the
// line has dropped. A model of the keys and the editor says what each call must return
// and, for the caller, every byte that must be sent.
#pragma once

#include <deque>
#include <vector>

#include "console/key_input.h"
#include "console/line_input.h"
#include "fuzz/cases/case_support.h"
#include "platform/crt.h"
#include "serial/port_ops.h"

namespace fuzzcase {

namespace editor {

enum Kind : std::uint8_t { LineOp, KeyOp, EditOp, RawKeyOp };

struct Op {
    Kind kind;
    bool echo;
    int maxLen;
    bool longPrompt;
};

inline Op Decode(std::uint8_t b) {
    static constexpr int MaxLens[8] = {-1, 0, 1, 2, 3, 5, 80, 200};
    return {static_cast<Kind>(b & 3), (b & 4) != 0, MaxLens[b >> 3 & 7], (b & 64) != 0};
}

inline std::string PromptText(const Op& op) {
    return op.longPrompt ? std::string(90, 'p') : std::string("Choice? ");
}

inline std::uint8_t Upper(std::uint8_t ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<std::uint8_t>(ch - 'a' + 'A') : ch;
}

// What the key routines make of the caller's bytes, in order; Enter once they run out.
struct KeyModel {
    std::deque<std::uint8_t> keys;
    bool fossil = true;
    std::string sent;  // what the caller must receive

    KeyModel(const std::string& stream, bool fossilPath) : fossil(fossilPath) {
        for (char c : stream) {
            std::uint8_t k = static_cast<std::uint8_t>(c);
            if (k != 8) k &= 0x7F;
            const bool taken =
                fossil ? k != 0 : (k == 1 || k == 2 || (k >= 4 && k <= 122) || k == 127);
            if (!taken) continue;
            keys.push_back(k == 127 ? 8 : k);
        }
    }
    std::uint8_t Next(bool echo) {
        std::uint8_t k = 13;
        if (!keys.empty()) {
            k = keys.front();
            keys.pop_front();
        }
        if (echo) {
            sent.push_back(static_cast<char>(k));
            if (k == 8) sent += " \x08";
        }
        return k;
    }
    std::string Edit(bool echo) {
        std::string line;
        for (;;) {
            const std::uint8_t k = Next(false);
            if (k == 8) {
                if (!line.empty()) {
                    line.pop_back();
                    sent += "\x08 \x08";
                }
            } else if (k >= 0x20 && k <= 0x7E) {
                line.push_back(static_cast<char>(k));
                sent.push_back(echo ? static_cast<char>(k) : '*');
            } else if (k != 13) {
                sent.push_back('\x07');
            }
            if (k == 13 || (k == ' ' && line.size() >= 69) || line.size() == 72) break;
        }
        sent += "\r\n";
        return line;
    }
    std::string PromptLine(const std::string& prompt, int maxLen, bool echo) {
        sent += prompt.substr(0, 80);
        const std::string line = Edit(echo);
        if (maxLen == 1) return line.empty() ? std::string("\r") : line.substr(0, 1);
        const std::string before = line.substr(0, line.find(';'));
        return before.substr(0, static_cast<std::size_t>(maxLen < 0 ? 0 : maxLen));
    }
    std::uint8_t PromptKey(const std::string& prompt, bool hotKeys) {
        if (!hotKeys) return Upper(static_cast<std::uint8_t>(PromptLine(prompt, 1, true)[0]));
        sent += prompt.substr(0, 80);
        const std::uint8_t k = Upper(Next(true));
        sent += "\r\n";
        return k;
    }
};

inline std::vector<Op> Ops;
inline KeyModel* Model = nullptr;
inline sim::SimMachine* Machine = nullptr;
inline bool Local = false;
inline bool HotKeys = true;
inline Fault Found;
inline int Calls = 0;

inline void Compare(const std::string& got, const std::string& want, const char* what) {
    if (got != want)
        Note(Found, std::string(what) + " call " + std::to_string(Calls) + " gave \"" + got +
                        "\" where \"" + want + "\" was due");
}

inline void RunOp(const Op& op) {
    ++Calls;
    const String prompt(PromptText(op));
    switch (op.kind) {
        case LineOp:
            Compare(std::string(PromptLine(prompt, op.maxLen, op.echo).View()),
                    Model->PromptLine(PromptText(op), op.maxLen, op.echo), "PromptLine");
            break;
        case KeyOp:
            Compare(std::string(1, static_cast<char>(PromptKey(prompt))),
                    std::string(1, static_cast<char>(Model->PromptKey(PromptText(op), HotKeys))),
                    "PromptKey");
            break;
        case EditOp:
            Compare(std::string(EditLine(op.echo).View()), Model->Edit(op.echo), "EditLine");
            break;
        case RawKeyOp: {
            const std::uint8_t k =
                DoorInfo.FossilActive ? FossilGetKey(op.echo) : UartGetKey(op.echo);
            Compare(std::string(1, static_cast<char>(k)),
                    std::string(1, static_cast<char>(Model->Next(op.echo))), "key routine");
            break;
        }
    }
}

inline void Body() {
    StartDoor();
    DoorInfo.HotKeys = HotKeys;
    for (std::size_t i = 0; i < 4096; ++i) {
        if (Local ? Machine->ScriptDone() && !CrtKeyPressed() : !CarrierDetected()) {
            if (!Local) RunOp(Ops[i % Ops.size()]);  // once more, on Enter from the dropped line
            break;
        }
        RunOp(Ops[i % Ops.size()]);
    }
    DoorExit();
}

}  // namespace editor

inline Fault LineEditorCase(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t how = in.Byte();
    const DoorMode mode = ModeFromBits(how);
    editor::HotKeys = (how & 4) == 0;
    editor::Local = mode.local;
    editor::Ops.clear();
    for (int n = 1 + in.Byte() % 16; n > 0; --n) editor::Ops.push_back(editor::Decode(in.Byte()));
    const std::string stream = in.Rest();

    auto m = MachineFor(mode);
    editor::KeyModel model(stream, !mode.local);
    editor::Model = &model;
    editor::Machine = m.get();
    editor::Found.clear();
    editor::Calls = 0;
    if (mode.local) {
        m->Press(stream);
    } else {
        // The keys arrive together; the line drops once the door waits for more.
        m->Type(stream).Pause(sim::Second).DropCarrier();
    }
    const int code = m->Run(editor::Body);

    Fault fault = editor::Found;
    // A local run may end in one spell of inactivity at a prompt that wanted more keys.
    CheckEnd(fault, *m, code, 10 * sim::Minute);
    CheckCursor(fault, m->Screen());
    if (!mode.local && fault.empty() && m->LineOutput() != model.sent)
        Note(fault, "the caller received other bytes than the prompts and echoes due");
    editor::Model = nullptr;
    editor::Machine = nullptr;
    return fault;
}

}  // namespace fuzzcase
