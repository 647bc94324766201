// libFuzzer target: QM_LookDocNameResult on any reply, into exactly the
// documented room (length / 5 entries). Every counted entry has a 14-bit
// number and a name that ends inside its 200 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "QmParam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    const std::size_t room = size / 5;
    const std::unique_ptr<DocEntry[]> out(new DocEntry[room]);
    const int32_t stored = QM_LookDocNameResult(data, static_cast<uint32_t>(size), out.get());
    if (stored < 0 || stored % 204 != 0 || static_cast<std::size_t>(stored / 204) > room)
        std::abort();
    for (int32_t k = 0; k < stored / 204; ++k) {
        if (out[k].id < 0 || out[k].id > 16383)
            std::abort();
        if (std::memchr(out[k].name, 0, sizeof out[k].name) == nullptr)
            std::abort();
    }
    return 0;
}
