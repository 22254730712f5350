// The sysop's table of businesses: a header row naming the columns, then one business a
// row, in UTF-8, taken into code page 437 as the door shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// One line of a listing: the marker it takes in the listing file, and its text in code
// page 437. `tagged` when the sysop chose the marker with a tag such as [green].
struct ListingText {
    std::uint8_t marker = ' ';
    std::string text;
    bool tagged = false;
};

struct Business {
    std::size_t row = 0;   // the table's row, the header being row 1
    std::size_t line = 0;  // the line of the file the row starts on
    std::string key;       // the listing name of MERVANO.CNF
    std::string name;      // as the menu and the listing's first line show it
    std::string category;  // the menu pages are laid out by category
    std::vector<ListingText> description;
    std::vector<ListingText> address;
    std::vector<ListingText> phone;
    std::vector<ListingText> hours;
    std::vector<ListingText> freeLines;
};

// A fault of the table, with the row and the line of the file it is on.
struct TableProblem {
    std::size_t row = 0;
    std::size_t line = 0;
    std::string message;
};

struct Registry {
    std::vector<Business> businesses;  // in the table's order
    std::vector<TableProblem> problems;
    std::vector<TableProblem> warnings;  // what was taken otherwise than written
};

// Reads the table. Each fault of a row is a problem naming that row, all of a row's faults
// in one reading; the businesses are only to be used when there are no problems.
Registry ReadRegistry(std::string_view csv);

}  // namespace tools
