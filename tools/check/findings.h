// What the checker found: one finding a line, as compilers write them, so that editors and
// CI can take them up: file:line:column: severity: message.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tools {

enum class Severity { Error, Warning };

struct Finding {
    std::string file;
    std::size_t line = 1;
    std::size_t column = 1;
    Severity severity = Severity::Error;
    std::string message;
};

class Findings {
  public:
    void Error(const std::string& file, std::size_t line, std::size_t column,
               const std::string& message);
    void Warning(const std::string& file, std::size_t line, std::size_t column,
                 const std::string& message);

    std::size_t Errors() const;
    std::size_t Warnings() const;
    // In file order, then by line and column; findings of one place keep their order.
    std::vector<Finding> Sorted() const;

  private:
    std::vector<Finding> all_;
};

// "MERVANO.CNF:3:15: error: ..."
std::string FormatFinding(const Finding& finding);

}  // namespace tools
