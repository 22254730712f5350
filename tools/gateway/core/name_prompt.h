// The caller's answer to "Your name:", typed a key at a time: the name as DOOR.SYS will carry
// it (code page 437, at most 30 characters), echoed as it is typed. Control bytes and the
// escape sequences of cursor and function keys are refused; backspace and DEL erase.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

class NamePrompt {
  public:
    inline static constexpr std::string_view Question = "Your name: ";
    static constexpr std::size_t NameLimit = 30;

    enum class Outcome {
        Typing,     // more keys are wanted
        EmptyLine,  // Enter on an empty line: ask again
        Done,       // Name() is ready
    };

    // Takes keys up to the Enter that ends the answer; `taken` says how many (the rest are
    // type-ahead for the door). What to echo is appended to `echo`.
    Outcome Feed(std::string_view keys, std::string& echo, std::size_t& taken);
    const std::string& Name() const { return name_; }

    // A name given whole (code page 437: a board's login, an SSH user name), cleaned as the
    // prompt cleans a typed one: what it would hold had the name been typed and Enter pressed
    // (a CR within it ends it there); empty when nothing of it is a name.
    static std::string Clean(std::string_view given);

  private:
    enum class Escape { None, Started, Sequence, OneMore };
    std::string name_;
    Escape escape_ = Escape::None;
};

}  // namespace tools
