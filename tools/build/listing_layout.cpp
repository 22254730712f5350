#include "tools/build/listing_layout.h"

#include "app/listing.h"
#include "base/cp437.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

namespace {

constexpr std::size_t TextWidth = ListingLineWidth - ListingMarkerColumn;
// The address and the phone share a line when the address is no longer than this, the
// phone standing in the column after it.
constexpr std::size_t PhoneColumn = 35;
constexpr std::size_t SharedAddressWidth = PhoneColumn + 1;
// A phone on its own line leaves this much room before the hours.
constexpr std::size_t PhoneWidth = 20;

std::string Padded(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// The text in pieces of at most TextWidth characters, broken at blanks where there are any;
// an indent at its start stays with the first piece.
std::vector<std::string> Wrapped(const std::string& text) {
    std::vector<std::string> pieces;
    std::string rest = text;
    while (rest.size() > TextWidth) {
        std::size_t cut = rest.rfind(' ', TextWidth);
        const std::size_t indent = rest.find_first_not_of(' ');
        if (cut == std::string::npos || cut <= indent) cut = TextWidth;
        std::string piece = rest.substr(0, cut);
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        pieces.push_back(piece);
        const std::size_t next = rest.find_first_not_of(' ', cut);
        rest = next == std::string::npos ? "" : rest.substr(next);
    }
    pieces.push_back(rest);
    return pieces;
}

class ListingWriter {
  public:
    explicit ListingWriter(const std::string& key) : key_(key) {}

    void Add(std::uint8_t marker, const std::string& text) {
        for (const std::string& piece : Wrapped(text)) {
            std::string line = Padded(key_, ListingMarkerColumn - 1);
            line += static_cast<char>(marker);
            line += piece;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines_.push_back(line);
        }
    }
    void Add(const ListingText& line) { Add(line.marker, line.text); }
    void Add(const std::vector<ListingText>& lines) {
        for (const ListingText& line : lines) Add(line);
    }

    std::vector<std::string> Lines() { return std::move(lines_); }

  private:
    std::string key_;
    std::vector<std::string> lines_;
};

bool Plain(const std::vector<ListingText>& lines) {
    return lines.size() == 1 && !lines[0].tagged;
}

// Address, phone and hours on as few lines as read well: "4 Wharf Road    Phone 555-0142",
// or the phone on a line of its own with the hours beside it.
void AddWhereAndWhen(ListingWriter& out, const Business& business) {
    std::vector<ListingText> address = business.address;
    std::vector<ListingText> hours = business.hours;
    std::vector<ListingText> phone = business.phone;
    if (!phone.empty() && !phone[0].tagged) phone[0].text = "Phone " + phone[0].text;
    if (Plain(phone) && !address.empty() && !address.back().tagged) {
        ListingText& last = address.back();
        const std::string joined =
            (last.text.size() < PhoneColumn ? Padded(last.text, PhoneColumn) : last.text + "  ") +
            phone[0].text;
        if (last.text.size() <= SharedAddressWidth && joined.size() <= TextWidth) {
            last.text = joined;
            phone.clear();
        }
    }
    if (Plain(phone) && !hours.empty() && !hours.front().tagged) {
        const std::string joined = Padded(phone[0].text, PhoneWidth) + hours.front().text;
        if (phone[0].text.size() < PhoneWidth && joined.size() <= TextWidth) {
            phone[0].text = joined;
            hours.erase(hours.begin());
        }
    }
    out.Add(address);
    out.Add(phone);
    out.Add(hours);
}

}  // namespace

std::vector<std::string> ListingLines(const Business& business) {
    ListingWriter out(business.key);
    out.Add('Y', base::UpperCp437(business.name));
    out.Add(business.description);
    AddWhereAndWhen(out, business);
    if (!business.freeLines.empty()) {
        out.Add(ListingGapMarker, "");
        out.Add(business.freeLines);
    }
    out.Add(ListingEndMarker, "");
    return out.Lines();
}

}  // namespace tools
