// libFuzzer target: QM_ReadResultEdition on any reply, into a text buffer of
// exactly 256 bytes. The stored text is zero-terminated, holds no zero and no
// command byte before its end, and follows an edition record of the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "QmParam.h"

namespace {

// D4 01 and the number 767 in two 7-bit groups (the parser reads 7 bits of
// each number byte, so 85 7F counts as 05 7F), then the text.
bool followsEditionRecord(const uint8_t *data, std::size_t size, const char *text, std::size_t length)
{
    for (std::size_t at = 0; at + 4 <= size; ++at) {
        if (data[at] == 0xD4 && data[at + 1] == 0x01 && (data[at + 2] & 0x7F) == 0x05 &&
            (data[at + 3] & 0x7F) == 0x7F && size - (at + 4) >= length &&
            std::memcmp(data + at + 4, text, length) == 0)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    const std::unique_ptr<char[]> text(new char[256]);
    const int32_t stored = QM_ReadResultEdition(data, static_cast<uint32_t>(size), text.get());
    if (stored < 0 || stored > 256)
        std::abort();
    if (stored > 0) {
        const std::size_t length = static_cast<std::size_t>(stored) - 1;
        if (text[length] != 0)
            std::abort();
        for (std::size_t k = 0; k < length; ++k)
            if (text[k] == 0 || (static_cast<unsigned char>(text[k]) & 0x80) != 0)
                std::abort();
        if (!followsEditionRecord(data, size, text.get(), length))
            std::abort();
    }
    return 0;
}
