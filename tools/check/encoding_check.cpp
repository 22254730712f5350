// Text files saved as UTF-8 (most editors' default), which the door sends byte by byte as code
// page 437: a caller reads "café" as "caf├⌐".
//
// Text in code page 437 can hold byte pairs that happen to be UTF-8 too (a block or a frame
// character followed by a shade or an accented letter: "█▓" is DB B2, U+06F2 in UTF-8), but
// such text holds far more bytes that are no UTF-8 at all (an accented letter after a plain
// one, a frame character after a frame character). So a file is taken for UTF-8 when its
// UTF-8 sequences outnumber its bytes of 80h-FFh that no sequence holds, and reported once,
// at its first sequence, with their count. A sequence that reads as a C1 control counts as
// no sequence: no text means one.
#include <set>

#include "base/cp437.h"
#include "base/escaped_text.h"
#include "tools/check/directory_checks.h"
#include "tools/common/door_readers/shown_text.h"
#include "tools/common/door_readers/text_files.h"

namespace tools {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Where a byte of a file stands, as an editor counts: a line ends at LF, at CR LF, or at a
// CR alone; a column counts bytes.
struct Place {
    std::size_t line = 1;
    std::size_t column = 1;
};

struct Utf8Look {
    std::size_t sequences = 0;  // UTF-8 sequences of two bytes or more
    std::size_t strays = 0;     // bytes of 80h-FFh that no sequence holds
    Place first;                // where the first sequence begins
    std::string firstText;      // and its bytes
};

Utf8Look LookAt(std::string_view bytes) {
    Utf8Look look;
    Place place;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        std::size_t length = 1;
        if (byte >= 0x80) {
            const base::Utf8Char next = base::FirstUtf8(bytes.substr(at));
            if (next.length > 1 && next.value > 0x9F) {
                if (look.sequences++ == 0) {
                    look.first = place;
                    look.firstText = bytes.substr(at, next.length);
                }
                length = next.length;
            } else {
                ++look.strays;
            }
        }
        const bool lineEnd =
            byte == '\n' || (byte == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'));
        at += length;
        if (lineEnd) {
            ++place.line;
            place.column = 1;
        } else {
            place.column += length;
        }
    }
    return look;
}

std::string Convert(const std::string& file) {
    const std::string shown = base::Escaped(file);
    return "iconv -f UTF-8 -t CP437//TRANSLIT " + shown + " > " + shown + ".new && mv " + shown +
           ".new " + shown;
}

void CheckFile(const std::string& name, Findings& findings) {
    const DoorBytes read = ReadDoorBytes(name);
    if (!read.opened || read.readError) return;  // reported by the file's own check
    const std::string file = DirectorySpelling(name);
    std::string_view bytes = read.bytes;
    const bool marked = bytes.substr(0, ByteOrderMark.size()) == ByteOrderMark;
    if (marked) {
        bytes.remove_prefix(ByteOrderMark.size());
        findings.Warning(file, 1, 1,
                         "begins with a UTF-8 byte order mark (EF BB BF): the door sends code "
                         "page 437, so callers see \"" +
                             ShownCp437(ByteOrderMark) + "\"; convert the file: " + Convert(file));
    }
    const Utf8Look look = LookAt(bytes);
    if (look.sequences == 0 || look.sequences <= look.strays) return;
    const base::Utf8Char first = base::FirstUtf8(look.firstText);
    const std::size_t column = look.first.column + (marked && look.first.line == 1 ? 3 : 0);
    findings.Warning(file, look.first.line, column,
                     "the file looks like UTF-8: " + std::to_string(look.sequences) +
                         (look.sequences == 1 ? " character" : " characters") +
                         " in UTF-8, the first here (\"" + base::Escaped(look.firstText) + "\", " +
                         base::CodePoint(first.value) +
                         "): the door sends code page 437, so callers see \"" +
                         ShownCp437(look.firstText) + "\"; convert it: " + Convert(file));
}

}  // namespace

void CheckEncodings(const DirectoryModel& model, Findings& findings) {
    if (model.configFile.empty()) return;
    std::set<std::string> files = {model.configFile};
    for (const ConfiguredListing& listing : model.listings)
        if (!listing.foundFile.empty()) files.insert(listing.foundFile);
    const int pages = model.menuPageCount == 0 ? 1 : model.menuPageCount;
    for (int page = 1; page <= pages; ++page)
        for (const bool ansi : {true, false})
            if (const std::string name = MenuScreenName(page, ansi); DoorOpens(name))
                files.insert(DirectorySpelling(name));
    for (const std::string& file : files) CheckFile(file, findings);
}

}  // namespace tools
