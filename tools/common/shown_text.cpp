#include "tools/common/shown_text.h"

#include "platform/host/host_cp437.h"
#include "tools/common/escaped_text.h"

namespace tools {

std::string ShownCp437(std::string_view text, std::size_t limit) {
    std::string utf8;
    host::AppendCp437TextAsUtf8(utf8, text);
    return EscapedCut(utf8, limit);
}

}  // namespace tools
