// Byte strings written as hex text, for readable test tables and messages.
#pragma once

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qmtest {

using Bytes = std::vector<uint8_t>;

// "D4 00 05 7F" -> {0xD4, 0x00, 0x05, 0x7F}; spaces and other separators ignored.
inline Bytes hex(const std::string &text)
{
    Bytes bytes;
    int high = -1;
    for (const char ch : text) {
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            continue;
        const int digit = std::isdigit(static_cast<unsigned char>(ch))
                              ? ch - '0'
                              : std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits in: " + text);
    return bytes;
}

// {0xD4, 0x00} -> "D4 00"
inline std::string toHex(const uint8_t *data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t k = 0; k < size; ++k) {
        if (k)
            text += ' ';
        text += digits[data[k] >> 4];
        text += digits[data[k] & 15];
    }
    return text;
}
inline std::string toHex(const Bytes &bytes) { return toHex(bytes.data(), bytes.size()); }

// Concatenation, for building expected streams from parts.
inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// n copies of a byte string.
inline Bytes repeat(const Bytes &part, std::size_t n)
{
    Bytes bytes;
    for (std::size_t k = 0; k < n; ++k)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

}  // namespace qmtest
