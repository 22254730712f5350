#include "tools/common/door_readers/shown_text.h"

#include "base/cp437.h"
#include "base/escaped_text.h"

namespace tools {

std::string ShownCp437(std::string_view text, std::size_t limit) {
    std::string utf8;
    base::AppendCp437TextAsUtf8(utf8, text);
    return base::EscapedCut(utf8, limit);
}

}  // namespace tools
