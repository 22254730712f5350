// Length-prefixed texts of the run time: a length byte and N bytes of code page 437.
// Assignment and concatenation keep the first N bytes; comparison is byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

template <std::size_t N>
struct ShortString {
    static_assert(N >= 1 && N <= 255, "a text holds 1 to 255 characters");
    static constexpr std::size_t Capacity = N;

    std::uint8_t len = 0;
    std::uint8_t data[N] = {};

    constexpr ShortString() = default;
    ShortString(std::string_view s) {
        Assign(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
    ShortString(const char* s) : ShortString(std::string_view(s)) {}
    template <std::size_t M>
    ShortString(const ShortString<M>& other) {
        Assign(other.data, other.len);
    }
    template <std::size_t M>
    ShortString& operator=(const ShortString<M>& other) {
        Assign(other.data, other.len);
        return *this;
    }

    void Assign(const std::uint8_t* bytes, std::size_t count) {
        len = static_cast<std::uint8_t>(count < N ? count : N);
        if (len != 0) std::memmove(data, bytes, len);
    }
    void Clear() { len = 0; }
    std::size_t Length() const { return len; }
    bool Empty() const { return len == 0; }
    std::uint8_t& operator[](std::size_t i) { return data[i]; }
    std::uint8_t operator[](std::size_t i) const { return data[i]; }

    // Appends as far as there is room; the rest is cut, as an assignment would.
    void Append(std::uint8_t ch) {
        if (len < N) data[len++] = ch;
    }
    template <std::size_t M>
    void Append(const ShortString<M>& other) {
        for (std::size_t i = 0; i < other.len; ++i) Append(other.data[i]);
    }
    void Append(std::string_view s) {
        for (char c : s) Append(static_cast<std::uint8_t>(c));
    }
    // Keeps the first count characters.
    void Truncate(std::size_t count) {
        if (count < len) len = static_cast<std::uint8_t>(count);
    }

    std::string_view View() const { return {reinterpret_cast<const char*>(data), len}; }

    template <std::size_t M>
    bool operator==(const ShortString<M>& other) const {
        return View() == other.View();
    }
    bool operator==(std::string_view s) const { return View() == s; }
};

using String = ShortString<255>;

// Concatenation gives a full-width text; assigning it to a narrower field cuts it.
template <std::size_t A, std::size_t B>
String operator+(const ShortString<A>& a, const ShortString<B>& b) {
    String r(a);
    r.Append(b);
    return r;
}
template <std::size_t A>
String operator+(const ShortString<A>& a, std::string_view b) {
    String r(a);
    r.Append(b);
    return r;
}
template <std::size_t B>
String operator+(std::string_view a, const ShortString<B>& b) {
    String r(a);
    r.Append(b);
    return r;
}

// Decimal text of a number, no leading blanks or zeros, "-" for a negative value.
String SignedToText(std::int32_t value);
String UnsignedToText(std::uint32_t value);

// The run time's number conversion: leading blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits, and nothing after them. False for any other text, and for
// a value that does not fit 32 bits.
bool ParseNumber(std::string_view text, std::int32_t& value);
