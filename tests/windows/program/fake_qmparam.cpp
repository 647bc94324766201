// A stranger's QmParam.dll: the five entry points the program binds, each
// writing one byte that no packet starts with. A program that loaded it
// would send nothing but those bytes.
#include <cstdint>

#define FAKE_EXPORT extern "C" __declspec(dllexport)

namespace {

int32_t strayByte(uint8_t *out)
{
    out[0] = 0x01;
    return 1;
}

}  // namespace

FAKE_EXPORT int32_t QM_ProcessStart(const void *, uint8_t *out) { return strayByte(out); }
FAKE_EXPORT int32_t QM_ProcessEnd(uint8_t *out) { return strayByte(out); }
FAKE_EXPORT int32_t QM_GroupStart(const void *, uint8_t *out) { return strayByte(out); }
FAKE_EXPORT int32_t QM_GroupEnd(uint8_t *out) { return strayByte(out); }
FAKE_EXPORT int32_t QM_MoveTo(const void *, uint32_t, uint8_t *out) { return strayByte(out); }
