// libFuzzer target: QM_ReadResultParam on any reply. ASan checks that it reads
// only the reply and writes only the documented room (length / 8 values);
// the checks below hold for every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "QmParam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    const std::size_t room = size / 8;
    const std::unique_ptr<ParamValue[]> out(new ParamValue[room]);
    const int32_t stored = QM_ReadResultParam(data, static_cast<uint32_t>(size), out.get());
    if (stored < 0 || stored % 8 != 0 || static_cast<std::size_t>(stored / 8) > room)
        std::abort();
    for (int32_t k = 0; k < stored / 8; ++k) {
        // 14-bit numbers, never the edition's.
        if (out[k].id < 0 || out[k].id > 16383 || out[k].id == QM_EDITION_PARAM)
            std::abort();
    }
    return 0;
}
