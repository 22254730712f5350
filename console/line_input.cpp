#include "console/line_input.h"

#include "console/key_input.h"
#include "console/output.h"
#include "door/door_info.h"

namespace {

constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Bell = 7;
constexpr std::uint8_t Enter = 13;
constexpr std::uint8_t Blank = 0x20;
constexpr std::size_t BlankEndsLineAt = 69;
constexpr std::size_t LongestLine = 72;

std::uint8_t ReadKey(bool echo) {
    return DoorInfo.FossilActive ? FossilGetKey(echo) : UartGetKey(echo);
}

String OneCharacter(std::uint8_t ch) {
    String s;
    s.Append(ch);
    return s;
}

std::uint8_t Upper(std::uint8_t ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<std::uint8_t>(ch - 'a' + 'A') : ch;
}

// The editor ends a line at Enter, at a blank near the right margin, and at 72 characters.
bool LineEnds(std::uint8_t key, std::size_t length) {
    if (key == Enter) return true;
    if (key == Blank && length >= BlankEndsLineAt) return true;
    return length == LongestLine;
}

}  // namespace

ShortString<80> EditLine(bool echo) {
    ShortString<80> line;
    std::uint8_t key;
    do {
        key = ReadKey(false);
        if (key == Backspace) {
            if (!line.Empty()) {
                line.Truncate(line.Length() - 1);
                SendString("\x08 \x08");
            }
        } else if (key == Enter) {
        } else if (key >= 0x20 && key <= 0x7E) {
            line.Append(key);
            SendString(echo ? OneCharacter(key) : String("*"));
        } else {
            SendChar(Bell);
        }
    } while (!LineEnds(key, line.Length()));
    SendString("\x0d\x0a");
    return line;
}

String PromptLine(const String& prompt, int maxLen, bool echo) {
    ShortString<80> cut(prompt);
    SendString(cut);
    const ShortString<80> line = EditLine(echo);
    if (maxLen == 1) return line.Empty() ? OneCharacter(Enter) : OneCharacter(line[0]);
    std::size_t p = 1;
    while (p <= line.Length() && line[p - 1] != ';') ++p;
    if (maxLen < 0) maxLen = 0;
    if (p > static_cast<std::size_t>(maxLen)) p = static_cast<std::size_t>(maxLen) + 1;
    String answer(line);
    answer.Truncate(p - 1);
    return answer;
}

ShortString<80> UpperString(const String& text) {
    ShortString<80> r(text);
    for (std::size_t i = 0; i < r.Length(); ++i) r[i] = Upper(r[i]);
    return r;
}

std::uint8_t PromptKey(const String& prompt) {
    const ShortString<80> cut(prompt);
    if (DoorInfo.HotKeys) {
        SendString(cut);
        const std::uint8_t key = Upper(ReadKey(true));
        SendString("\x0d\x0a");
        return key;
    }
    const String answer = PromptLine(cut, 1, true);
    return Upper(answer[0]);
}
