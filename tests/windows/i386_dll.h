// A 32-bit Windows DLL executed in Unicorn's emulated i386 CPU: mapped at its
// preferred base, its imports bound to a few C run-time functions done on
// the host, its exports called the cdecl way. The entry point (DllMain) is
// not run: the encoder keeps no state that it would set up.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct uc_struct;

namespace qmtest {

class I386Dll {
public:
    // Throws std::runtime_error naming the file and what is wrong with it.
    explicit I386Dll(const std::string &path);
    ~I386Dll();
    I386Dll(const I386Dll &) = delete;
    I386Dll &operator=(const I386Dll &) = delete;

    std::set<std::string> exportNames() const;
    std::set<std::string> importNames() const;

    // Scratch memory for the arguments of one call; reset() frees it all.
    uint32_t allocate(uint32_t size);
    void reset();
    void write(uint32_t address, const void *data, uint32_t size);
    void read(uint32_t address, void *data, uint32_t size) const;

    struct Outcome {
        uint32_t eax = 0;
        // Where the stack pointer was left, relative to where cdecl leaves it
        // (0: only the return address was popped).
        int32_t stackOffset = 0;
        bool calleeSavedKept = false;   // EBX, ESI, EDI and EBP as they were
        uint16_t x87ControlWordAfter = 0;
    };
    // Calls an export with these 32-bit stack words (a double takes two, low
    // word first) after loading x87ControlWord into the FPU. Throws
    // std::runtime_error when the call faults or calls an unknown import.
    Outcome call(const std::string &name, const std::vector<uint32_t> &stackWords, uint16_t x87ControlWord);

private:
    static void onImport(uc_struct *uc, uint64_t address, uint32_t size, void *self);

    std::string path_;
    uc_struct *uc_ = nullptr;
    std::map<std::string, uint32_t> exports_;
    std::map<uint32_t, std::string> importThunks_;
    std::string importError_;
    uint32_t arenaNext_ = 0;
};

}  // namespace qmtest
