// Dropping root once the ports are bound.
#pragma once

#include <string>

namespace tools {

// A user the gateway became, as its doors are to know it.
struct UserAccount {
    std::string name;
    std::string home;
};

// Becomes `user` (its uid, its group and supplementary groups) for good, and returns its name
// and home directory. std::runtime_error with one line saying why when that fails or root
// could be taken back.
UserAccount BecomeUser(const std::string& user);

}  // namespace tools
