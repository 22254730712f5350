// The README's recipes as the tests run them: the fenced block after a
// "<!-- recipe: name -->" marker, so that what a sysop copies is what was tried.
#pragma once

#include <string>

#include "support/tool_runs.h"

namespace toolstest {

// The block's text without its fences; empty when the README has no such marker.
inline std::string RecipeBlock(const std::string& name) {
    const std::string readme = ReadFile(MERVANO_README);
    const std::size_t marker = readme.find("<!-- recipe: " + name + " -->");
    if (marker == std::string::npos) return {};
    const std::size_t open = readme.find("```", marker);
    const std::size_t body = readme.find('\n', open) + 1;
    const std::size_t close = readme.find("\n```", body);
    return readme.substr(body, close - body);
}

}  // namespace toolstest
