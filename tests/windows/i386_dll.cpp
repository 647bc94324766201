/*
 * Loads a PE32 DLL into a Unicorn CPU without the Windows loader and calls its exports there. The
 * constructor lays the file out as an image, collects the exports, points each import at a thunk
 * and maps the image, stub, stack and arena. A caller then rewinds the arena with reset(), stages
 * buffers with allocate() and write(), passes their addresses to call() and fetches results with
 * read(). While call() runs, import thunks lead to onImport, which works on the same emulated
 * memory and reports an unknown function through importError_. Memory contents persist between
 * calls.
 */
#include "i386_dll.h"

#include <unicorn/unicorn.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace qmtest {
namespace {

// The emulated address space besides the image.
constexpr uint32_t kStubPage = 0x00010000;       // call stub, then the return address
// Nothing is executed here: it is the address at which uc_emu_start stops, so reaching it means
// that the export returned.
constexpr uint32_t kReturnAddress = kStubPage + 0x100;
constexpr uint32_t kControlWordAddress = kStubPage + 0x200;
constexpr uint32_t kEntryAddress = kStubPage + 0x204;
constexpr uint32_t kImportPage = 0x00020000;     // one 16-byte thunk per import
// The image is mapped first, at its preferred base. If that range overlaps the stack, the arena or
// one of the two pages, the later uc_mem_map fails and the constructor throws.
constexpr uint32_t kStackBottom = 0x00100000;
constexpr uint32_t kStackTop = 0x00200000;
constexpr uint32_t kArena = 0x01000000;
constexpr uint32_t kArenaSize = 0x01000000;
// Ends a call that loops forever. Unicorn reports no error when the count runs out, so call()
// recognises this case by EIP.
constexpr uint64_t kInstructionLimit = 200'000'000;

// Unicorn maps whole 4 KiB pages only: 0x1234 becomes 0x2000, and 0x2000 stays as it is.
uint32_t pageAligned(uint32_t size) { return (size + 0xFFF) & ~0xFFFu; }

uint16_t u16(const std::vector<uint8_t> &bytes, std::size_t at)
{
    if (at + 2 > bytes.size())
        throw std::out_of_range("PE field past the end");
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Built from two checked halves, so all four bytes are bounds-checked: 50 45 00 00 gives
// 0x00004550, the PE signature.
uint32_t u32(const std::vector<uint8_t> &bytes, std::size_t at)
{
    return u16(bytes, at) | static_cast<uint32_t>(u16(bytes, at + 2)) << 16;
}

// Ends at the terminator or at the end of the bytes, whichever comes first. An offset past the end
// gives an empty string.
std::string cString(const std::vector<uint8_t> &bytes, std::size_t at)
{
    std::string text;
    while (at < bytes.size() && bytes[at])
        text += static_cast<char>(bytes[at++]);
    return text;
}

void check(uc_err status, const char *what)
{
    if (status != UC_ERR_OK)
        throw std::runtime_error(std::string(what) + ": " + uc_strerror(status));
}

}  // namespace

I386Dll::I386Dll(const std::string &path) : path_(path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened leaves this empty, and the size test below rejects it.
    const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto fail = [&](const std::string &reason) { return std::runtime_error(path + ": " + reason); };
    // 0x40 bytes is the DOS header, whose last field, at 0x3C, holds the offset of the PE header.
    if (raw.size() < 0x40 || raw[0] != 'M' || raw[1] != 'Z')
        throw fail("not a PE file");
    const uint32_t pe = u32(raw, 0x3C);
    if (u32(raw, pe) != 0x00004550 || u16(raw, pe + 4) != 0x014C)
        throw fail("not an i386 PE image");
    const uint16_t sectionCount = u16(raw, pe + 6);
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const uint32_t optional = pe + 24;
    // The field offsets used from here on hold for PE32 only: the 64-bit format places its data
    // directories elsewhere.
    if (u16(raw, optional) != 0x010B)
        throw fail("not a PE32 image");
    const uint32_t imageBase = u32(raw, optional + 28);
    const uint32_t imageSize = pageAligned(u32(raw, optional + 56));
    const uint32_t headersSize = u32(raw, optional + 60);

    // Starts as zeros, so that section memory with no bytes in the file reads as zero, as it does
    // under the Windows loader.
    std::vector<uint8_t> image(imageSize, 0);
    // The headers land at offset 0, so offsets such as optional + 96 are valid in the image as
    // well as in the raw file.
    std::memcpy(image.data(), raw.data(), std::min<std::size_t>(headersSize, raw.size()));
    const uint32_t sections = optional + u16(raw, pe + 20);
    for (uint16_t k = 0; k < sectionCount; ++k) {
        const uint32_t header = sections + 40u * k;
        const uint32_t address = u32(raw, header + 12);
        // The file size is padded and the virtual size may exceed it, so the smaller counts:
        // virtual 0x1234 with raw 0x1400 copies 0x1234 bytes, while virtual 0x1000 with raw 0x200
        // copies 0x200 and leaves the rest zero.
        const uint32_t rawSize = std::min(u32(raw, header + 16), u32(raw, header + 8));
        const uint32_t rawOffset = u32(raw, header + 20);
        if (rawOffset + rawSize > raw.size() || address + rawSize > image.size())
            throw fail("section " + std::to_string(k) + " lies outside the file or the image");
        std::memcpy(image.data() + address, raw.data() + rawOffset, rawSize);
    }

    const uint32_t exportDirectory = u32(image, optional + 96);
    if (exportDirectory) {
        const uint32_t nameCount = u32(image, exportDirectory + 24);
        const uint32_t functions = u32(image, exportDirectory + 28);
        const uint32_t names = u32(image, exportDirectory + 32);
        const uint32_t ordinals = u32(image, exportDirectory + 36);
        for (uint32_t k = 0; k < nameCount; ++k) {
            // Name k does not index the functions directly: if ordinals[2] holds 5, the third name
            // belongs to function slot 5. Exports without a name are not recorded.
            const uint16_t ordinal = u16(image, ordinals + 2 * k);
            exports_[cString(image, u32(image, names + 4 * k))] = imageBase + u32(image, functions + 4 * ordinal);
        }
    }

    // Every import goes to a thunk of its own: a RET that onImport precedes
    // with the function's work, done on the emulated memory.
    std::vector<uint8_t> thunks(0x1000, 0xC3);
    uint32_t nextThunk = kImportPage;
    // Import descriptors are 20 bytes each, and one with a zero name field ends the list. The
    // image is read here, not the raw file, because these fields are image offsets.
    for (uint32_t descriptor = u32(image, optional + 104); descriptor && u32(image, descriptor + 12);
         descriptor += 20) {
        const std::string dll = cString(image, u32(image, descriptor + 12));
        // Without a separate lookup table, the address table itself lists the imports. That works
        // because entry k is read before slot k is overwritten below.
        const uint32_t lookup = u32(image, descriptor) ? u32(image, descriptor) : u32(image, descriptor + 16);
        const uint32_t bound = u32(image, descriptor + 16);
        for (uint32_t k = 0;; ++k) {
            const uint32_t entry = u32(image, lookup + 4 * k);
            if (!entry)
                break;
            // The high bit marks an import by ordinal, named "#7" for ordinal 7. Otherwise the
            // entry points to a 2-byte hint with the name behind it.
            const std::string name = entry & 0x80000000u ? "#" + std::to_string(entry & 0xFFFF)
                                                          : cString(image, entry + 2);
            // At 16 bytes each, the page holds 256 thunks.
            if (nextThunk >= kImportPage + thunks.size())
                throw fail("too many imports");
            // onImport compares this exact spelling, case included, so a function is found only if
            // the image names its DLL as written there.
            importThunks_[nextThunk] = dll + "!" + name;
            // The DLL calls through this slot, so it must hold the thunk's address before the
            // image is written to the emulator.
            std::memcpy(image.data() + bound + 4 * k, &nextThunk, 4);
            nextThunk += 16;
        }
    }

    check(uc_open(UC_ARCH_X86, UC_MODE_32, &uc_), "uc_open");
    check(uc_mem_map(uc_, imageBase, imageSize, UC_PROT_ALL), "mapping the image");
    check(uc_mem_write(uc_, imageBase, image.data(), image.size()), "writing the image");
    check(uc_mem_map(uc_, kStubPage, 0x1000, UC_PROT_ALL), "mapping the stub");
    check(uc_mem_map(uc_, kImportPage, 0x1000, UC_PROT_ALL), "mapping the imports");
    check(uc_mem_write(uc_, kImportPage, thunks.data(), thunks.size()), "writing the imports");
    check(uc_mem_map(uc_, kStackBottom, kStackTop - kStackBottom, UC_PROT_READ | UC_PROT_WRITE), "mapping the stack");
    check(uc_mem_map(uc_, kArena, kArenaSize, UC_PROT_READ | UC_PROT_WRITE), "mapping the arena");
    uc_hook hook;
    // The hook fires before each instruction in the page, and a thunk runs just its first RET, so
    // onImport runs once per call. Unicorn keeps this pointer, so the object must stay at its
    // address.
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(&I386Dll::onImport), this, kImportPage,
                      kImportPage + 0xFFF),
          "hooking the imports");
    // SSE instructions need the operating system's CR0/CR4 bits.
    uint64_t cr0 = 0;
    uint64_t cr4 = 0;
    uc_reg_read(uc_, UC_X86_REG_CR0, &cr0);
    uc_reg_read(uc_, UC_X86_REG_CR4, &cr4);
    cr0 = (cr0 & ~uint64_t{1u << 2}) | (1u << 1);  // no x87 emulation, monitor coprocessor
    cr4 |= (1u << 9) | (1u << 10);                 // OSFXSR, OSXMMEXCPT
    check(uc_reg_write(uc_, UC_X86_REG_CR0, &cr0), "writing CR0");
    check(uc_reg_write(uc_, UC_X86_REG_CR4, &cr4), "writing CR4");
    // arenaNext_ is still 0 here; this makes allocate() usable before the caller's first reset().
    reset();
}

I386Dll::~I386Dll()
{
    if (uc_)
        uc_close(uc_);
}

std::set<std::string> I386Dll::exportNames() const
{
    std::set<std::string> names;
    for (const auto &entry : exports_)
        names.insert(entry.first);
    return names;
}

std::set<std::string> I386Dll::importNames() const
{
    std::set<std::string> names;
    for (const auto &entry : importThunks_)
        names.insert(entry.second);
    return names;
}

// Hands out addresses in steps of 16: after a 20-byte request the next address is 32 higher. Size
// 0 returns an address that the next allocation shares. Once the arena is full, further requests
// throw until reset().
uint32_t I386Dll::allocate(uint32_t size)
{
    const uint32_t address = arenaNext_;
    arenaNext_ += (size + 15) & ~15u;
    if (arenaNext_ > kArena + kArenaSize)
        throw std::runtime_error("the emulator's argument memory is full");
    return address;
}

// Rewinds the position without clearing the bytes, so a new allocation can hold data from an
// earlier call until it is written.
void I386Dll::reset() { arenaNext_ = kArena; }

void I386Dll::write(uint32_t address, const void *data, uint32_t size)
{
    // An empty vector may give a null data pointer, so size 0 never reaches Unicorn.
    if (size)
        check(uc_mem_write(uc_, address, data, size), "writing emulated memory");
}

void I386Dll::read(uint32_t address, void *data, uint32_t size) const
{
    if (size)
        check(uc_mem_read(uc_, address, data, size), "reading emulated memory");
}

// The C run-time functions that the encoder calls, all cdecl: arguments at
// ESP+4 on, the caller removes them, the result in EAX.
void I386Dll::onImport(uc_struct *uc, uint64_t address, uint32_t, void *context)
{
    auto *self = static_cast<I386Dll *>(context);
    const auto found = self->importThunks_.find(static_cast<uint32_t>(address));
    const std::string name = found == self->importThunks_.end() ? "?" : found->second;
    uint32_t esp = 0;
    uc_reg_read(uc, UC_X86_REG_ESP, &esp);
    uint32_t args[3] = {};
    // The thunk's RET has not run yet, so ESP still points at the return address. Three words are
    // read whatever the function takes; the branches ignore those they do not need.
    uc_mem_read(uc, esp + 4, args, sizeof args);
    const auto bytes = [&](uint32_t at, uint32_t size) {
        std::vector<uint8_t> data(size);
        self->read(at, data.data(), size);
        return data;
    };
    // Reads byte by byte, because the length is unknown and a larger block could run into unmapped
    // memory. The terminator is not counted.
    const auto length = [&](uint32_t at, uint32_t limit) {
        uint32_t n = 0;
        for (uint8_t ch = 1; n < limit; ++n) {
            self->read(at + n, &ch, 1);
            if (!ch)
                break;
        }
        return n;
    };
    uint32_t result = 0;
    if (name == "msvcrt.dll!memcpy" || name == "msvcrt.dll!memmove") {
        // The whole source is copied to the host before anything is written, so overlapping ranges
        // come out right and one branch serves both functions.
        self->write(args[0], bytes(args[1], args[2]).data(), args[2]);
        result = args[0];
    } else if (name == "msvcrt.dll!memset") {
        const std::vector<uint8_t> fill(args[2], static_cast<uint8_t>(args[1]));
        self->write(args[0], fill.data(), args[2]);
        result = args[0];
    } else if (name == "msvcrt.dll!strlen") {
        result = length(args[0], UINT32_MAX);
    } else if (name == "msvcrt.dll!strncmp" || name == "msvcrt.dll!strcmp") {
        const uint32_t limit = name == "msvcrt.dll!strcmp" ? UINT32_MAX : args[2];
        int order = 0;
        for (uint32_t k = 0; k < limit && order == 0; ++k) {
            const std::vector<uint8_t> a = bytes(args[0] + k, 1);
            const std::vector<uint8_t> b = bytes(args[1] + k, 1);
            // Bytes compare as unsigned: 'a' against 'c' gives -2, which EAX carries as
            // 0xFFFFFFFE. If only the first string ends here, the result is already negative when
            // the loop stops.
            order = int(a[0]) - int(b[0]);
            if (!a[0])
                break;
        }
        result = static_cast<uint32_t>(order);
    } else {
        // Only recorded here; call() throws it once uc_emu_start has returned.
        self->importError_ = "the DLL called " + name + ", which the emulator does not provide";
        uc_emu_stop(uc);
        return;
    }
    uc_reg_write(uc, UC_X86_REG_EAX, &result);
}

I386Dll::Outcome I386Dll::call(const std::string &name, const std::vector<uint32_t> &stackWords,
                               uint16_t x87ControlWord)
{
    const auto entry = exports_.find(name);
    if (entry == exports_.end())
        throw std::runtime_error(path_ + " exports no " + name);

    // fninit; fldcw [control word]; jmp [entry]. Only data changes between
    // calls: the emulator keeps code it has translated.
    uint8_t stub[14] = {0xDB, 0xE3, 0xD9, 0x2D, 0, 0, 0, 0, 0xFF, 0x25};
    std::memcpy(stub + 4, &kControlWordAddress, 4);
    std::memcpy(stub + 10, &kEntryAddress, 4);
    write(kStubPage, stub, sizeof stub);
    write(kEntryAddress, &entry->second, 4);
    write(kControlWordAddress, &x87ControlWord, 2);

    // Windows promises the callee a 4-byte aligned stack only: give it one
    // that is not 16-byte aligned.
    std::vector<uint32_t> frame{kReturnAddress};
    frame.insert(frame.end(), stackWords.begin(), stackWords.end());
    // The result is always 8 above a multiple of 16. With three argument words the frame is 16
    // bytes, and ESP becomes 0x001FFEF8.
    const uint32_t entryEsp = ((kStackTop - 256 - 4 * static_cast<uint32_t>(frame.size())) & ~15u) + 8;
    write(entryEsp, frame.data(), 4 * static_cast<uint32_t>(frame.size()));
    // Four different values, so that registers restored in the wrong order are noticed as well.
    const uint32_t calleeSaved[4] = {0x0B0B0B0B, 0x05050505, 0x0D0D0D0D, 0x0E0E0E0E};
    const uc_x86_reg calleeSavedRegisters[4] = {UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
    for (int k = 0; k < 4; ++k)
        uc_reg_write(uc_, calleeSavedRegisters[k], &calleeSaved[k]);
    uc_reg_write(uc_, UC_X86_REG_ESP, &entryEsp);

    // Otherwise a failure of an earlier call would be thrown again for this one.
    importError_.clear();
    const uc_err status = uc_emu_start(uc_, kStubPage, kReturnAddress, 0, kInstructionLimit);
    // Comes before the general test, because a stop requested by onImport also leaves EIP short of
    // the return address and would get the less exact message.
    if (!importError_.empty())
        throw std::runtime_error(name + ": " + importError_);
    uint32_t eip = 0;
    uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
    if (status != UC_ERR_OK || eip != kReturnAddress)
        throw std::runtime_error(name + " did not return: " + uc_strerror(status) + " at EIP " + std::to_string(eip));

    Outcome outcome;
    uint32_t esp = 0;
    uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
    uc_reg_read(uc_, UC_X86_REG_EAX, &outcome.eax);
    // A plain RET gives 0. A callee that removed three argument words itself would give 12, and a
    // stack pointer left too low gives a negative number.
    outcome.stackOffset = static_cast<int32_t>(esp - (entryEsp + 4));
    outcome.calleeSavedKept = true;
    for (int k = 0; k < 4; ++k) {
        uint32_t value = 0;
        uc_reg_read(uc_, calleeSavedRegisters[k], &value);
        outcome.calleeSavedKept = outcome.calleeSavedKept && value == calleeSaved[k];
    }
    uint32_t controlWord = 0;
    uc_reg_read(uc_, UC_X86_REG_FPCW, &controlWord);
    outcome.x87ControlWordAfter = static_cast<uint16_t>(controlWord);
    return outcome;
}

}  // namespace qmtest
