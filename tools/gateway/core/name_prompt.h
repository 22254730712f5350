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

    // A name given whole (a board's login), cleaned as the prompt cleans a typed one: what
    // it would hold had the name been typed and Enter pressed; empty when nothing of it is
    // a name.
    static std::string Clean(std::string_view given);

  private:
    enum class Escape { None, Started, Sequence, OneMore };
    std::string name_;
    Escape escape_ = Escape::None;
};

// A name that came whole (code page 437) as the prompt would have taken it typed: control
// bytes and escape sequences dropped, backspace and DEL erasing, at most NameLimit
// characters, outer blanks trimmed; empty when nothing of a name is left.
std::string CleanedName(std::string_view text);

}  // namespace tools
