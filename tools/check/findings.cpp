#include "tools/check/findings.h"

#include <algorithm>

#include "base/escaped_text.h"

namespace tools {

void Findings::Error(const std::string& file, std::size_t line, std::size_t column,
                     const std::string& message) {
    all_.push_back({file, line, column, Severity::Error, message});
}

void Findings::Warning(const std::string& file, std::size_t line, std::size_t column,
                       const std::string& message) {
    all_.push_back({file, line, column, Severity::Warning, message});
}

std::size_t Findings::Errors() const {
    return static_cast<std::size_t>(std::count_if(
        all_.begin(), all_.end(), [](const Finding& f) { return f.severity == Severity::Error; }));
}

std::size_t Findings::Warnings() const {
    return all_.size() - Errors();
}

std::vector<Finding> Findings::Sorted() const {
    std::vector<Finding> sorted = all_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Finding& a, const Finding& b) {
        if (a.file != b.file) return a.file < b.file;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
    return sorted;
}

std::string FormatFinding(const Finding& finding) {
    // The file name comes from the directory: a name holding control bytes stays on its line.
    return base::Escaped(finding.file) + ":" + std::to_string(finding.line) + ":" +
           std::to_string(finding.column) + ": " +
           (finding.severity == Severity::Error ? "error: " : "warning: ") + finding.message;
}

}  // namespace tools
