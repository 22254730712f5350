#include "tools/common/dropfile/reader.h"

#include <algorithm>
#include <array>

#include "tools/common/dropfile/layouts.h"
#include "tools/common/dropfile/lines.h"

namespace tools {
namespace {

// Both DOOR.SYS layouts share the name; the long one is told by its length.
constexpr std::size_t LongDoorSysLines = 20;

// DORINFO1.DEF is node 1; a name without a number in it belongs to node 1 too.
long DorinfoNode(std::string_view fileName) {
    const std::string_view middle = fileName.substr(7, fileName.size() - 7 - 4);
    if (middle.empty() || middle.size() > 5) return 1;
    long node = 0;
    for (const char c : middle) {
        if (c < '0' || c > '9') return 1;
        node = node * 10 + (c - '0');
    }
    return node;
}

std::filesystem::path FindDropFile(const std::filesystem::path& dir) {
    constexpr std::array order = {DropKind::Door32Sys, DropKind::DoorSys, DropKind::DorinfoDef};
    std::vector<std::filesystem::path> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        names.push_back(entry.path());
    }
    std::sort(names.begin(), names.end());
    for (const DropKind kind : order) {
        for (const auto& name : names) {
            if (DropKindOf(name.filename().string()) == kind) return name;
        }
    }
    throw DropFileError("no DOOR32.SYS, DOOR.SYS or DORINFOn.DEF in " + dir.string());
}

}  // namespace

DropKind DropKindOf(std::string_view fileName) {
    const std::string name = Upper(fileName);
    if (name == "DOOR32.SYS") return DropKind::Door32Sys;
    if (name == "DOOR.SYS") return DropKind::DoorSys;
    if (name.size() >= 11 && name.rfind("DORINFO", 0) == 0 && name.ends_with(".DEF")) {
        return DropKind::DorinfoDef;
    }
    return DropKind::None;
}

bool IsDropFileName(std::string_view fileName) {
    return DropKindOf(fileName) != DropKind::None;
}

CallInfo ReadDropFile(const std::filesystem::path& path, bool preferAlias) {
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::is_directory(path, error) ? FindDropFile(path) : path;
    const std::string name = file.filename().string();
    const DropKind kind = DropKindOf(name);
    if (kind == DropKind::None) {
        throw DropFileError("cannot tell the kind of drop file from its name " + name +
                            " (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)");
    }
    const DropLines lines = DropLines::Load(file);
    switch (kind) {
        case DropKind::Door32Sys:
            return ReadDoor32Sys(lines, preferAlias);
        case DropKind::DoorSys:
            return lines.Count() >= LongDoorSysLines ? ReadLongDoorSys(lines)
                                                     : ReadShortDoorSys(lines);
        case DropKind::DorinfoDef:
            return ReadDorinfoDef(lines, DorinfoNode(name));
        case DropKind::None:
            break;
    }
    throw DropFileError("unknown drop file " + name);
}

}  // namespace tools
