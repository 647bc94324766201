// qmwire: prints a captured byte stream to (or from) the machine, one packet
// per line, with the runs of stray bytes between them.
//
//   qmwire [-x] [--strict] [FILE]
//   qmwire [-x] --png OUT.png --origin X,Y --seal W,H --raster W,H [FILE]
//
// Reads FILE, or standard input when FILE is missing or "-". With -x the input
// is hexadecimal text ("D4 00 05 7F", any separators, "#" comments to the end
// of a line) instead of raw bytes.
// Each line: the offset (hex), up to 16 bytes of the packet in hex, and the
// decoded packet. With --png no lines are printed: the burn preview of the
// stream is written to OUT.png instead, for a raster of W x H pixels (--raster)
// spanning W x H mm (--seal) from its top-left corner X, Y mm (--origin), as
// the window draws it, and one line tells its size and the stream's time on
// the line. Exit status: 0, or 1 if the input cannot be read or the picture
// cannot be written, 2 on a usage error, 3 with --strict when there are stray
// bytes.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "wire/burn_preview.h"
#include "wire/line_rate.h"
#include "wire/wire_decoder.h"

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

const char *const kUsage = "usage: %s [-x] [--strict] [FILE]\n"
                           "       %s [-x] --png OUT.png --origin X,Y --seal W,H --raster W,H [FILE]\n";

int usage(const char *program)
{
    std::fprintf(stderr, kUsage, program, program);
    return 2;
}

int badValue(const char *program, const char *option, const char *wanted, const char *given)
{
    std::fprintf(stderr, "qmwire: %s takes %s, not \"%s\"\n", option, wanted, given);
    return usage(program);
}

// "A,B": two numbers and nothing else.
bool readPair(const char *text, double &a, double &b)
{
    char *end = nullptr;
    a = std::strtod(text, &end);
    if (end == text || *end != ',')
        return false;
    const char *second = end + 1;
    b = std::strtod(second, &end);
    return end != second && *end == '\0' && std::isfinite(a) && std::isfinite(b);
}

bool readPixels(const char *text, int &width, int &height)
{
    double w = 0, h = 0;
    if (!readPair(text, w, h) || w < 1 || h < 1 || w > 100000 || h > 100000 || w != int(w) || h != int(h))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

int writePreview(const std::vector<uint8_t> &bytes, const qmwire::RasterGeometry &geometry, const char *out)
{
    const QImage preview = qmwire::renderBurnPreview(bytes, geometry);
    if (preview.isNull() || !preview.save(QString::fromLocal8Bit(out), "PNG")) {
        std::fprintf(stderr, "qmwire: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %d x %d pixels; %zu bytes, %.1f s on the line\n", out, preview.width(), preview.height(),
                bytes.size(), qmwire::lineSeconds(bytes.size()));
    return 0;
}

struct Options {
    bool hexInput = false;
    bool strict = false;
    const char *path = nullptr;     // null or "-": standard input
    const char *pngPath = nullptr;  // draw the preview there instead of listing
    qmwire::RasterGeometry geometry;
};

constexpr int kGoOn = -1;

// Reads the command line into options. Returns kGoOn, or the exit status
// when there is nothing more to do (help, a usage error).
int readOptions(int argc, char **argv, Options &options)
{
    bool haveOrigin = false, haveSeal = false, haveRaster = false;
    qmwire::RasterGeometry &geometry = options.geometry;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool hasValue = k + 1 < argc;
        if (arg == "-x" || arg == "--hex")
            options.hexInput = true;
        else if (arg == "--strict")
            options.strict = true;
        else if (arg == "-h" || arg == "--help")
            return std::printf(kUsage, argv[0], argv[0]), 0;
        else if (arg == "--png" && hasValue)
            options.pngPath = argv[++k];
        else if (arg == "--origin" && hasValue) {
            haveOrigin = readPair(argv[++k], geometry.originX, geometry.originY);
            if (!haveOrigin)
                return badValue(argv[0], "--origin", "two numbers X,Y (mm)", argv[k]);
        } else if (arg == "--seal" && hasValue) {
            haveSeal = readPair(argv[++k], geometry.sealWidth, geometry.sealHeight) && geometry.sealWidth > 0 &&
                       geometry.sealHeight > 0;
            if (!haveSeal)
                return badValue(argv[0], "--seal", "two numbers W,H above 0 (mm)", argv[k]);
        } else if (arg == "--raster" && hasValue) {
            haveRaster = readPixels(argv[++k], geometry.rasterWidth, geometry.rasterHeight);
            if (!haveRaster)
                return badValue(argv[0], "--raster", "two whole numbers W,H from 1 to 100000 (pixels)", argv[k]);
        } else if (!options.path && (arg == "-" || arg[0] != '-'))
            options.path = argv[k];
        else
            return usage(argv[0]);
    }
    // The sizes belong to the picture, and the picture needs all three.
    const bool anySize = haveOrigin || haveSeal || haveRaster;
    const bool allSizes = haveOrigin && haveSeal && haveRaster;
    if ((options.pngPath != nullptr) != allSizes || (!options.pngPath && anySize))
        return usage(argv[0]);
    return kGoOn;
}

// The input's bytes, hex text turned into bytes with -x; false (and a message)
// when it cannot be read.
bool readInput(const Options &options, std::vector<uint8_t> &bytes)
{
    const char *path = options.path;
    const bool fromStdin = !path || std::strcmp(path, "-") == 0;
#ifdef _WIN32
    // Raw bytes: no CR LF translation, and 1A is no end of file.
    if (fromStdin && !options.hexInput)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::FILE *file = fromStdin ? stdin : std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "qmwire: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    const bool ok = readAll(file, bytes);
    if (!fromStdin)
        std::fclose(file);
    const char *name = fromStdin ? "standard input" : path;
    if (!ok) {
        std::fprintf(stderr, "qmwire: cannot read %s\n", name);
        return false;
    }
    if (!options.hexInput)
        return true;
    std::vector<uint8_t> raw;
    std::string error;
    if (!fromHex(bytes, raw, error)) {
        std::fprintf(stderr, "qmwire: %s is not hex text: %s\n", name, error.c_str());
        return false;
    }
    bytes.swap(raw);
    return true;
}

// Prints the stray bytes from strayBytes[next] on that lie before limit, one
// line for each run of neighbours, and moves next past them.
void printStrayBefore(const std::vector<uint8_t> &bytes, const std::vector<std::size_t> &strayBytes,
                      std::size_t &next, std::size_t limit)
{
    while (next < strayBytes.size() && strayBytes[next] < limit) {
        const std::size_t start = strayBytes[next];
        std::size_t run = 1;
        while (next + run < strayBytes.size() && strayBytes[next + run] == start + run && start + run < limit)
            ++run;
        printLine(bytes, start, run, "stray " + std::to_string(run) + (run == 1 ? " byte" : " bytes"));
        next += run;
    }
}

// Packets and runs of stray bytes in stream order, then the totals. Returns
// the number of stray bytes.
std::size_t printListing(const std::vector<uint8_t> &bytes)
{
    const qmwire::Decoded decoded = qmwire::decode(bytes);
    std::size_t nextStray = 0;
    for (const qmwire::Packet &packet : decoded.packets) {
        printStrayBefore(bytes, decoded.strayBytes, nextStray, packet.offset);
        printLine(bytes, packet.offset, packet.length, qmwire::describe(packet));
    }
    printStrayBefore(bytes, decoded.strayBytes, nextStray, bytes.size());
    std::printf("%zu bytes: %zu packets, %zu stray bytes\n", bytes.size(), decoded.packets.size(),
                decoded.strayBytes.size());
    return decoded.strayBytes.size();
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    if (const int status = readOptions(argc, argv, options); status != kGoOn)
        return status;
    std::vector<uint8_t> bytes;
    if (!readInput(options, bytes))
        return 1;
    if (options.pngPath)
        return writePreview(bytes, options.geometry, options.pngPath);
    const std::size_t strayBytes = printListing(bytes);
    return options.strict && strayBytes > 0 ? 3 : 0;
}
