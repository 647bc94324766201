// The 17 entry points of QmParam.h, each done by the 32-bit QmParam.dll in
// the emulated i386 CPU, so that the encoder's byte tables run against it
// unchanged. Every call runs twice, with the x87 control word at 0x027F
// (53-bit precision) and at 0x037F (64-bit precision): both must give the
// same result and bytes, leave the stack as cdecl leaves it, keep the
// callee-saved registers and the caller's control word, and write nothing
// past the most that QmParam.h allows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QmParam.h"
#include "i386_dll.h"

// The records cross as bytes: they must have the layout of 32-bit Windows,
// where a double in a record is 8-byte aligned as it is here.
static_assert(sizeof(ProcessRecord) == 32 && sizeof(GroupRecord) == 24 && sizeof(MoveRecord) == 32);
// Arrays of these cross by stride, so count * sizeof on the host must step exactly as the DLL's
// own indexing does.
static_assert(sizeof(ParamValue) == 8 && sizeof(DocEntry) == 204);

namespace {

// The first entry is the reference pass: run() keeps its result and bytes, and compares every
// later pass with them.
constexpr uint16_t kControlWords[] = {0x027F, 0x037F};
constexpr uint32_t kGuardSize = 64;
constexpr uint8_t kGuardByte = 0xCD;

// One instance serves all calls and is loaded at the first. The DLL's own writable data therefore
// carries over from call to call, since reset() only rewinds the argument memory.
qmtest::I386Dll &dll()
{
    static qmtest::I386Dll instance(QMPARAM_I686_DLL);
    return instance;
}

// One call: its arguments in order, pointers staged in emulated memory.
class EmulatedCall {
public:
    explicit EmulatedCall(const char *name) : name_(name) {}

    // The const_cast only lets inputs and outputs share one Argument type. With output false,
    // run() compares the guest's copy with the host bytes and never writes to the host.
    EmulatedCall &in(const void *host, std::size_t size) { return pointer(const_cast<void *>(host), size, false); }
    EmulatedCall &out(void *host, std::size_t size) { return pointer(host, size, true); }
    // A null host marks an entry as a plain stack word, and run() tells the two kinds apart by
    // that alone.
    EmulatedCall &word(uint32_t value)
    {
        arguments_.push_back({value, nullptr, 0, false});
        return *this;
    }
    // A double takes two stack words, low half first: 1.0 is 0x3FF0000000000000, so 0x00000000 is
    // pushed and then 0x3FF00000.
    EmulatedCall &real(double value)
    {
        uint32_t words[2];
        std::memcpy(words, &value, sizeof value);
        return word(words[0]).word(words[1]);
    }

    int32_t run()
    {
        std::vector<std::vector<uint8_t>> firstOutputs;
        uint32_t firstResult = 0;
        for (const uint16_t controlWord : kControlWords) {
            // Rewinding gives both passes the same guest addresses. Host buffers stay untouched
            // until the loop ends, so both passes also start from the same contents.
            dll().reset();
            std::vector<uint32_t> words;
            // Runs parallel to arguments_, with 0 for plain words, so that the check after the
            // call can find each buffer by the same index.
            std::vector<uint32_t> guestAddresses;
            for (const Argument &argument : arguments_) {
                if (!argument.host) {
                    words.push_back(argument.value);
                    guestAddresses.push_back(0);
                    continue;
                }
                // The guard is part of the allocation: a 20-byte output asks for 84 bytes. A
                // buffer of size 0 still gets an address of its own this way.
                const uint32_t guest = dll().allocate(argument.size + kGuardSize);
                // Outputs are staged too, so bytes the DLL leaves alone come back as the caller
                // had them. The host buffer must therefore be readable over its full size.
                dll().write(guest, argument.host, argument.size);
                const std::vector<uint8_t> guard(kGuardSize, kGuardByte);
                dll().write(guest + argument.size, guard.data(), kGuardSize);
                words.push_back(guest);
                guestAddresses.push_back(guest);
            }
            const qmtest::I386Dll::Outcome outcome = dll().call(name_, words, controlWord);
            const std::string where = name_ + " at x87 control word " + std::to_string(controlWord);
            // These are EXPECT checks because gtest's fatal ASSERT forms need a function returning
            // void. After a failure the run goes on and still returns a value.
            EXPECT_EQ(outcome.stackOffset, 0) << where << ": the stack is not where cdecl leaves it";
            EXPECT_TRUE(outcome.calleeSavedKept) << where << ": EBX, ESI, EDI or EBP changed";
            EXPECT_EQ(outcome.x87ControlWordAfter, controlWord) << where << ": the caller's control word changed";

            std::vector<std::vector<uint8_t>> outputs;
            for (std::size_t k = 0; k < arguments_.size(); ++k) {
                const Argument &argument = arguments_[k];
                if (!argument.host)
                    continue;
                std::vector<uint8_t> data(argument.size + kGuardSize);
                dll().read(guestAddresses[k], data.data(), static_cast<uint32_t>(data.size()));
                for (uint32_t g = 0; g < kGuardSize; ++g) {
                    if (data[argument.size + g] != kGuardByte) {
                        // The number counts entries of arguments_, where a double fills two: the
                        // output of QM_SoloMoveTo is reported as argument 6.
                        ADD_FAILURE() << where << ": wrote past the " << argument.size
                                      << " bytes that QmParam.h allows for argument " << k + 1;
                        break;
                    }
                }
                // Drops the guard, so that the comparisons below cover the payload alone.
                data.resize(argument.size);
                if (!argument.output) {
                    EXPECT_EQ(std::memcmp(data.data(), argument.host, argument.size), 0)
                        << where << ": changed its input argument " << k + 1;
                }
                // Inputs are kept as well, giving one entry per staged pointer. The copy back at
                // the end relies on that numbering.
                outputs.push_back(std::move(data));
            }
            if (controlWord == kControlWords[0]) {
                firstOutputs = std::move(outputs);
                firstResult = outcome.eax;
            } else {
                EXPECT_EQ(outcome.eax, firstResult) << name_ << ": the result depends on the x87 precision";
                // Compares whole buffers, not just the length the DLL returned. An unwritten tail
                // is equal in both passes because both were staged from the same host bytes.
                EXPECT_TRUE(outputs == firstOutputs) << name_ << ": the bytes depend on the x87 precision";
            }
        }
        // Counts staged pointers, not arguments, to match the order in which outputs was filled.
        // It must advance for inputs too.
        std::size_t next = 0;
        for (const Argument &argument : arguments_) {
            if (!argument.host)
                continue;
            // Copies the full declared size, even when the DLL reports fewer bytes, so the
            // caller's buffer must hold the maximum given to out().
            if (argument.output)
                std::memcpy(argument.host, firstOutputs[next].data(), argument.size);
            ++next;
        }
        return static_cast<int32_t>(firstResult);
    }

private:
    struct Argument {
        uint32_t value;
        void *host;
        std::size_t size;
        bool output;
    };

    // A null pointer becomes the word 0 and its size is ignored: the DLL sees the null itself, and
    // nothing is staged, guarded or copied back.
    EmulatedCall &pointer(void *host, std::size_t size, bool output)
    {
        if (!host)
            return word(0);
        arguments_.push_back({0, host, size, output});
        return *this;
    }

    std::string name_;
    std::vector<Argument> arguments_;
};

}  // namespace

// The most each entry point may write, from QmParam.h.
extern "C" {

int32_t QM_ProcessStart(const ProcessRecord *record, uint8_t *out)
{
    return EmulatedCall("QM_ProcessStart").in(record, sizeof *record).out(out, 20).run();
}

int32_t QM_ProcessEnd(uint8_t *out) { return EmulatedCall("QM_ProcessEnd").out(out, 1).run(); }

int32_t QM_GroupStart(const GroupRecord *record, uint8_t *out)
{
    return EmulatedCall("QM_GroupStart").in(record, sizeof *record).out(out, 18).run();
}

int32_t QM_GroupEnd(uint8_t *out) { return EmulatedCall("QM_GroupEnd").out(out, 2).run(); }

// Three records stage 96 input bytes and 54 output bytes. With count 0 and non-null pointers, both
// buffers consist of their guard alone, so any write at all is reported.
int32_t QM_MoveTo(const MoveRecord *records, uint32_t count, uint8_t *out)
{
    return EmulatedCall("QM_MoveTo").in(records, count * sizeof *records).word(count).out(out, 18u * count).run();
}

int32_t QM_SoloMoveTo(uint32_t axis, double position, int32_t laserOn, int32_t lowBitClear, uint8_t *out)
{
    return EmulatedCall("QM_SoloMoveTo")
        .word(axis)
        .real(position)
        .word(static_cast<uint32_t>(laserOn))
        .word(static_cast<uint32_t>(lowBitClear))
        .out(out, 7)
        .run();
}

int32_t QM_SetLight(uint32_t lowPower, uint32_t highPower, uint8_t *out)
{
    return EmulatedCall("QM_SetLight").word(lowPower).word(highPower).out(out, 8).run();
}

int32_t QM_SetSpeed(double speed, uint8_t *out) { return EmulatedCall("QM_SetSpeed").real(speed).out(out, 7).run(); }

int32_t QM_ReadAskParam(const int32_t *ids, uint32_t count, uint8_t *out)
{
    return EmulatedCall("QM_ReadAskParam").in(ids, count * sizeof *ids).word(count).out(out, 4u * count).run();
}

int32_t QM_ReadAskEdition(uint8_t *out) { return EmulatedCall("QM_ReadAskEdition").out(out, 4).run(); }

int32_t QM_WriteParam(const ParamValue *values, uint32_t count, uint8_t *out)
{
    return EmulatedCall("QM_WriteParam").in(values, count * sizeof *values).word(count).out(out, 14u * count).run();
}

// The division comes first, so an incomplete group of 8 gets no room: a length of 20 allows 2
// values, or 16 bytes.
int32_t QM_ReadResultParam(const uint8_t *reply, uint32_t length, ParamValue *out)
{
    return EmulatedCall("QM_ReadResultParam").in(reply, length).word(length).out(out, length / 8 * sizeof *out).run();
}

// The room for text does not depend on length: run() copies all 256 bytes back, so the caller must
// provide that many.
int32_t QM_ReadResultEdition(const uint8_t *reply, uint32_t length, char *text)
{
    return EmulatedCall("QM_ReadResultEdition").in(reply, length).word(length).out(text, 256).run();
}

// The terminator is staged with the name. A null name must skip strlen, and pointer() then passes
// it on as 0. A document of 100 bytes allows 413 bytes of output.
int32_t QM_DownDocument(const char *name, const uint8_t *document, uint32_t documentLength, uint8_t *out)
{
    return EmulatedCall("QM_DownDocument")
        .in(name, name ? std::strlen(name) + 1 : 0)
        .in(document, documentLength)
        .word(documentLength)
        .out(out, 313 + documentLength)
        .run();
}

int32_t QM_LookDocName(const int32_t *ids, uint32_t count, uint8_t *out)
{
    return EmulatedCall("QM_LookDocName").in(ids, count * sizeof *ids).word(count).out(out, 4u * count).run();
}

// Rounds down to whole groups of 5: a length of 12 allows 2 entries, or 408 bytes.
int32_t QM_LookDocNameResult(const uint8_t *reply, uint32_t length, DocEntry *out)
{
    return EmulatedCall("QM_LookDocNameResult").in(reply, length).word(length).out(out, length / 5 * sizeof *out).run();
}

int32_t QM_DeleteDoc(const int32_t *ids, uint32_t count, uint8_t *out)
{
    return EmulatedCall("QM_DeleteDoc").in(ids, count * sizeof *ids).word(count).out(out, 6u * count).run();
}

}  // extern "C"
