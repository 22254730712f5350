// Dropping root once the ports are bound.
#pragma once

#include <string>

namespace tools {

// Becomes `user` (its uid, its group and supplementary groups) for good. std::runtime_error
// with one line saying why when that fails or root could be taken back.
void BecomeUser(const std::string& user);

}  // namespace tools
