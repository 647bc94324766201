// The stateless packet builder behind the QM_ entry points (internal to
// QmParam). One class over two files, PacketEncoder: the motion
// members live in motion_packets.cpp, the parameter and document
// members in document_packets.cpp. Each exported function makes a
// temporary instance and calls one member; the class has no data, so the
// entry points share nothing and may run on any thread.
//
// Not exported: the library is built with hidden visibility, and only the
// functions marked QMPARAM_EXPORT in QmParam.h leave it.
#pragma once

#include <cstdint>

#include "QmParam.h"

namespace qmparam {

class PacketEncoder {
public:
    // Motion packets.
    int32_t processStart(const ProcessRecord &record, uint8_t *out) const noexcept;
    int32_t processEnd(uint8_t *out) const noexcept;
    int32_t groupStart(const GroupRecord &record, uint8_t *out) const noexcept;
    int32_t groupEnd(uint8_t *out) const noexcept;
    int32_t moveTo(const MoveRecord *records, uint32_t count, uint8_t *out) const noexcept;
    int32_t soloMoveTo(uint32_t axis, double position, int32_t laserOn, int32_t lowBitClear,
                       uint8_t *out) const noexcept;
    int32_t setLight(uint32_t lowPower, uint32_t highPower, uint8_t *out) const noexcept;
    int32_t setSpeed(double speed, uint8_t *out) const noexcept;

    // Parameter and document packets.
    int32_t readAskParam(const int32_t *ids, uint32_t count, uint8_t *out) const noexcept;
    int32_t readAskEdition(uint8_t *out) const noexcept;
    int32_t writeParam(const ParamValue *values, uint32_t count, uint8_t *out) const noexcept;
    int32_t readResultParam(const uint8_t *reply, uint32_t length, ParamValue *out) const noexcept;
    int32_t readResultEdition(const uint8_t *reply, uint32_t length, char *text) const noexcept;
    int32_t downDocument(const char *name, const uint8_t *document, uint32_t documentLength,
                         uint8_t *out) const noexcept;
    int32_t lookDocName(const int32_t *ids, uint32_t count, uint8_t *out) const noexcept;
    int32_t lookDocNameResult(const uint8_t *reply, uint32_t length, DocEntry *out) const noexcept;
    int32_t deleteDoc(const int32_t *ids, uint32_t count, uint8_t *out) const noexcept;

    // Shared by groupStart and setLight: the power packets from two percentages
    // already limited to 0..100 with high >= low. 4 or 8 bytes.
    static uint8_t *putPowers(uint8_t *out, uint32_t low, uint32_t high) noexcept;
    // Shared by groupStart and setSpeed: the speed packet. 3 or 7 bytes.
    static uint8_t *putSpeed(uint8_t *out, double speed) noexcept;
};

}  // namespace qmparam
