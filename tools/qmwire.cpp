// qmwire: prints a captured byte stream to (or from) the machine, one packet
// per line, with the runs of stray bytes between them.
//
//   qmwire [-x] [--strict] [FILE]
//
// Reads FILE, or standard input when FILE is missing or "-". With -x the input
// is hexadecimal text ("D4 00 05 7F", any separators, "#" comments to the end
// of a line) instead of raw bytes.
// Each line: the offset (hex), up to 16 bytes of the packet in hex, and the
// decoded packet. Exit status: 0, or 1 if the input cannot be read, 2 on a
// usage error, 3 with --strict when there are stray bytes.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "wire_decoder.h"

namespace {

bool readAll(std::FILE *file, std::vector<uint8_t> &bytes)
{
    uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    return std::ferror(file) == 0;
}

// Hex text to bytes: pairs of hex digits; anything else separates them, and
// "#" starts a comment that runs to the end of the line.
bool fromHex(const std::vector<uint8_t> &text, std::vector<uint8_t> &bytes, std::string &error)
{
    int high = -1;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int ch = text[k];
        if (ch == '#') {
            while (k + 1 < text.size() && text[k + 1] != '\n')
                ++k;
            continue;
        }
        int digit = -1;
        if (std::isxdigit(ch))
            digit = std::isdigit(ch) ? ch - '0' : std::tolower(ch) - 'a' + 10;
        if (digit < 0) {
            if (high >= 0) {
                error = "a lone hex digit before offset " + std::to_string(k);
                return false;
            }
            continue;
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) {
        error = "a lone hex digit at the end";
        return false;
    }
    return true;
}

std::string hexBytes(const std::vector<uint8_t> &bytes, std::size_t offset, std::size_t length)
{
    constexpr std::size_t kShown = 16;
    std::string out;
    char hex[4];
    for (std::size_t k = 0; k < length && k < kShown; ++k) {
        std::snprintf(hex, sizeof hex, k ? " %02X" : "%02X", bytes[offset + k]);
        out += hex;
    }
    if (length > kShown)
        out += " ...";
    return out;
}

void printLine(const std::vector<uint8_t> &bytes, std::size_t offset, std::size_t length,
               const std::string &what)
{
    std::printf("%08zx  %-52s  %s\n", offset, hexBytes(bytes, offset, length).c_str(), what.c_str());
}

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s [-x] [--strict] [FILE]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    bool hexInput = false;
    bool strict = false;
    const char *path = nullptr;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "-x" || arg == "--hex")
            hexInput = true;
        else if (arg == "--strict")
            strict = true;
        else if (arg == "-h" || arg == "--help")
            return std::printf("usage: %s [-x] [--strict] [FILE]\n", argv[0]), 0;
        else if (!path && (arg == "-" || arg[0] != '-'))
            path = argv[k];
        else
            return usage(argv[0]);
    }

    std::vector<uint8_t> bytes;
    const bool fromStdin = !path || std::strcmp(path, "-") == 0;
#ifdef _WIN32
    // Raw bytes: no CR LF translation, and 1A is no end of file.
    if (fromStdin && !hexInput)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::FILE *file = fromStdin ? stdin : std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "qmwire: cannot open %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    const bool ok = readAll(file, bytes);
    if (!fromStdin)
        std::fclose(file);
    if (!ok) {
        std::fprintf(stderr, "qmwire: cannot read %s\n", fromStdin ? "standard input" : path);
        return 1;
    }
    if (hexInput) {
        std::vector<uint8_t> raw;
        std::string error;
        if (!fromHex(bytes, raw, error)) {
            std::fprintf(stderr, "qmwire: %s is not hex text: %s\n",
                         fromStdin ? "standard input" : path, error.c_str());
            return 1;
        }
        bytes.swap(raw);
    }

    const qmwire::Decoded decoded = qmwire::decode(bytes);
    // Packets and runs of stray bytes, in stream order.
    std::size_t nextStray = 0;
    auto flushStrayBefore = [&](std::size_t limit) {
        while (nextStray < decoded.strayBytes.size() && decoded.strayBytes[nextStray] < limit) {
            const std::size_t start = decoded.strayBytes[nextStray];
            std::size_t run = 1;
            while (nextStray + run < decoded.strayBytes.size() &&
                   decoded.strayBytes[nextStray + run] == start + run &&
                   start + run < limit)
                ++run;
            printLine(bytes, start, run, "stray " + std::to_string(run) + (run == 1 ? " byte" : " bytes"));
            nextStray += run;
        }
    };
    for (const qmwire::Packet &packet : decoded.packets) {
        flushStrayBefore(packet.offset);
        printLine(bytes, packet.offset, packet.length, qmwire::describe(packet));
    }
    flushStrayBefore(bytes.size());
    std::printf("%zu bytes: %zu packets, %zu stray bytes\n", bytes.size(), decoded.packets.size(),
                decoded.strayBytes.size());
    return strict && !decoded.strayBytes.empty() ? 3 : 0;
}
