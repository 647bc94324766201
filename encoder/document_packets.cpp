// Parameter and document packets, the three reply parsers, and the
// nine entry points. Short and long fields here are formed with logical shifts
// of the unsigned value.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "QmParam.h"
#include "packet_encoder.h"
#include "wire_fields.h"

// Shared with every caller by layout (C layout, natural alignment).
static_assert(sizeof(ParamValue) == 8, "ParamValue layout");
static_assert(offsetof(ParamValue, id) == 0);
static_assert(offsetof(ParamValue, value) == 4);
static_assert(sizeof(DocEntry) == 204, "DocEntry layout");
static_assert(offsetof(DocEntry, id) == 0);
static_assert(offsetof(DocEntry, name) == 4);
static_assert(sizeof(DocEntry::name) == 200);
static_assert(QM_EDITION_PARAM == 767);

namespace qmparam {

using namespace wire;

namespace {

constexpr uint8_t kParam = 0xD4;     // D4 00 ask, D4 01 write / reply
constexpr uint8_t kDocument = 0xE1;  // E1 00 delete, E1 01 name, E1 02 download
constexpr uint8_t kShiftOut = 0x0F;  // following characters had their high bit set
constexpr uint8_t kShiftIn = 0x0E;   // following characters had it clear

// The download header and the encoded name stop growing once past this.
constexpr std::ptrdiff_t kNameCut = 310;
// Edition text kept, terminating zero included.
constexpr uint32_t kEditionMax = 256;
// Characters of a name kept in a DocEntry, before its terminating zero.
constexpr std::size_t kNameMax = sizeof(DocEntry::name) - 1;

inline int32_t ptrDiff(const uint8_t *end, const uint8_t *begin) noexcept
{
    return static_cast<int32_t>(end - begin);
}

// D4 00 N, E1 01 N, E1 00 N N: one small packet per number.
inline int32_t perNumber(const int32_t *ids, uint32_t count, uint8_t *out, uint8_t command,
                         uint8_t sub, bool twice) noexcept
{
    uint8_t *p = out;
    for (uint32_t i = 0; i < count; ++i) {
        *p++ = command;
        *p++ = sub;
        p = putShort(p, ids[i]);  // its low 14 bits
        if (twice)
            p = putShort(p, ids[i]);
    }
    return ptrDiff(p, out);
}

}  // namespace

int32_t PacketEncoder::readAskParam(const int32_t *ids, uint32_t count, uint8_t *out) const noexcept
{
    return perNumber(ids, count, out, kParam, 0x00, false);
}

int32_t PacketEncoder::readAskEdition(uint8_t *out) const noexcept
{
    const int32_t edition = QM_EDITION_PARAM;
    return perNumber(&edition, 1, out, kParam, 0x00, false);
}

int32_t PacketEncoder::writeParam(const ParamValue *values, uint32_t count, uint8_t *out) const noexcept
{
    uint8_t *p = out;
    for (uint32_t i = 0; i < count; ++i) {
        *p++ = kParam;
        *p++ = 0x01;
        p = putShort(p, values[i].id);  // its low 14 bits
        p = putLongUnsigned(p, values[i].value);
        p = putLongUnsigned(p, values[i].value);
    }
    return ptrDiff(p, out);
}

int32_t PacketEncoder::lookDocName(const int32_t *ids, uint32_t count, uint8_t *out) const noexcept
{
    return perNumber(ids, count, out, kDocument, 0x01, false);
}

int32_t PacketEncoder::deleteDoc(const int32_t *ids, uint32_t count, uint8_t *out) const noexcept
{
    return perNumber(ids, count, out, kDocument, 0x00, true);
}

int32_t PacketEncoder::downDocument(const char *name, const uint8_t *document,
                                    uint32_t documentLength, uint8_t *out) const noexcept
{
    static constexpr uint8_t kHeader[6] = {kDocument, 0x02, 0x00, 0x01, 0xE0, 0x01};
    std::memcpy(out, kHeader, sizeof kHeader);
    uint8_t *p = out + sizeof kHeader;

    // The name, 7 bits a character with shift codes where the high bit changes.
    // An empty name is outside the interface; it is sent as just the zero
    // rather than reading past its terminator.
    const auto *c = reinterpret_cast<const unsigned char *>(name);
    bool shifted = false;
    if (*c != 0) {
        for (;; ++c) {
            const bool high = (*c & 0x80u) != 0;
            if (high != shifted) {
                *p++ = high ? kShiftOut : kShiftIn;
                shifted = high;
            }
            *p++ = static_cast<uint8_t>(*c & 0x7Fu);
            if (c[1] == 0 || p - out > kNameCut)
                break;  // the rest of a long name is dropped
        }
    }
    *p++ = 0x00;

    // The document bytes as they are, high bits included.
    if (documentLength != 0)
        std::memcpy(p, document, documentLength);
    p += documentLength;
    return ptrDiff(p, out);
}

int32_t PacketEncoder::readResultParam(const uint8_t *reply, uint32_t length, ParamValue *out) const noexcept
{
    if (length < 8)
        return 0;
    int32_t stored = 0;
    uint32_t i = 0;
    while (length - i >= 8) {  // at least 8 bytes from i on
        if (reply[i] == kParam && reply[i + 1] == 0x01) {
            const uint32_t id = getShort(reply + i + 2);
            if (id == QM_EDITION_PARAM) {
                i += 5;  // the edition text is not a value
                continue;
            }
            if (length - i >= 9) {  // all nine bytes of the record in the reply
                out[stored].id = static_cast<int32_t>(id);
                out[stored].value = getLong(reply + i + 4);
                ++stored;
                i += 8;  // lands on the last value byte, never a command byte
                continue;
            }
        }
        ++i;
    }
    return stored * static_cast<int32_t>(sizeof(ParamValue));
}

int32_t PacketEncoder::readResultEdition(const uint8_t *reply, uint32_t length, char *text) const noexcept
{
    uint32_t i = 0;
    while (length >= 7 && i <= length - 7) {  // at least 7 bytes from i on
        if (reply[i] == kParam && reply[i + 1] == 0x01) {
            if (getShort(reply + i + 2) != QM_EDITION_PARAM) {
                i += 8;
                continue;
            }
            // The text: up to its zero, the next command byte, the end of the
            // reply (the text is then cut there) or 255 characters.
            const uint8_t *t = reply + i + 4;
            const uint32_t available = length - (i + 4);
            for (uint32_t k = 0;; ++k) {
                if (k == available || (t[k] & 0x80u) != 0) {
                    text[k] = 0;
                    return static_cast<int32_t>(k + 1);
                }
                text[k] = static_cast<char>(t[k]);
                if (t[k] == 0)
                    return static_cast<int32_t>(k + 1);
                if (k + 1 == kEditionMax) {
                    text[k] = 0;
                    return static_cast<int32_t>(kEditionMax);
                }
            }
        }
        ++i;
    }
    return 0;
}

int32_t PacketEncoder::lookDocNameResult(const uint8_t *reply, uint32_t length, DocEntry *out) const noexcept
{
    // Each entry is built here and copied out only once its name is complete,
    // so an entry that the reply cuts short never touches the caller's array.
    DocEntry entry;
    int32_t complete = 0;
    uint8_t shift = 0;  // once per call; carries over from one entry to the next
    uint32_t i = 0;
    while (i < length) {
        if (!(reply[i] == kDocument && length - i >= 4 && reply[i + 1] == 0x01)) {
            ++i;
            continue;
        }
        entry.id = static_cast<int32_t>(getShort(reply + i + 2));
        std::size_t n = 0;  // characters of the name stored so far
        bool ended = false;
        for (i += 4; i < length; ++i) {
            const uint8_t c = reply[i];
            if (c == kShiftOut) {
                shift = 0x80;
            } else if (c == kShiftIn) {
                shift = 0;
            } else if (c == 0) {
                ended = true;
                ++i;
                break;
            } else if (n < kNameMax) {
                entry.name[n++] = static_cast<char>(c | shift);
            }
            // A name longer than 199 characters is cut there; the scan goes on
            // to its zero so that the next entry is found where it starts.
        }
        if (!ended)
            break;  // the reply ends inside the name: not counted
        entry.name[n] = 0;
        out[complete].id = entry.id;
        std::memcpy(out[complete].name, entry.name, n + 1);
        ++complete;
    }
    return complete * static_cast<int32_t>(sizeof(DocEntry));
}

}  // namespace qmparam

// --- The exported entry points -------------------------------------------

using qmparam::PacketEncoder;

extern "C" {

QMPARAM_EXPORT int32_t QM_ReadAskParam(const int32_t *ids, uint32_t count, uint8_t *out)
{
    return PacketEncoder{}.readAskParam(ids, count, out);
}

QMPARAM_EXPORT int32_t QM_ReadAskEdition(uint8_t *out)
{
    return PacketEncoder{}.readAskEdition(out);
}

QMPARAM_EXPORT int32_t QM_WriteParam(const ParamValue *values, uint32_t count, uint8_t *out)
{
    return PacketEncoder{}.writeParam(values, count, out);
}

QMPARAM_EXPORT int32_t QM_ReadResultParam(const uint8_t *reply, uint32_t length, ParamValue *out)
{
    return PacketEncoder{}.readResultParam(reply, length, out);
}

QMPARAM_EXPORT int32_t QM_ReadResultEdition(const uint8_t *reply, uint32_t length, char *text)
{
    return PacketEncoder{}.readResultEdition(reply, length, text);
}

QMPARAM_EXPORT int32_t QM_DownDocument(const char *name, const uint8_t *document,
                                       uint32_t documentLength, uint8_t *out)
{
    return PacketEncoder{}.downDocument(name, document, documentLength, out);
}

QMPARAM_EXPORT int32_t QM_LookDocName(const int32_t *ids, uint32_t count, uint8_t *out)
{
    return PacketEncoder{}.lookDocName(ids, count, out);
}

QMPARAM_EXPORT int32_t QM_LookDocNameResult(const uint8_t *reply, uint32_t length, DocEntry *out)
{
    return PacketEncoder{}.lookDocNameResult(reply, length, out);
}

QMPARAM_EXPORT int32_t QM_DeleteDoc(const int32_t *ids, uint32_t count, uint8_t *out)
{
    return PacketEncoder{}.deleteDoc(ids, count, out);
}

}  // extern "C"
