// Parameter and document requests byte for byte, and the three reply
// parsers, one table each.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "QmParam.h"
#include "encoder/encode_call.h"
#include "encoder/hex.h"

namespace {

using qmtest::Bytes;
using qmtest::caseName;
using qmtest::encode;
using qmtest::hex;
using qmtest::kSentinel;
using qmtest::operator+;
using qmtest::repeat;
using qmtest::toHex;

// --- Requests on lists of numbers --------------------------------------------

enum class NumberRequest { ReadAskParam, LookDocName, DeleteDoc };

// One table serves three entry points because they take the same arguments: a pointer to the
// numbers, their count and the output buffer.
struct NumbersCase {
    const char *name;
    // Picks the entry point in the switch of the test body, so a new enumerator needs its own case
    // there.
    NumberRequest request;
    // Signed, so that a row can pass -1 and show which of its bits reach the packet. An empty list
    // gives a count of 0.
    std::vector<int32_t> ids;
    Bytes expected;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failing row would be shown as a dump of the struct's bytes. It has to stay in the namespace
// of the type to be found.
void PrintTo(const NumbersCase &c, std::ostream *os) { *os << c.name; }

// Holds no state. It ties the test body to the table through GetParam, and TEST_P and
// INSTANTIATE_TEST_SUITE_P must both use this same name.
class NumberRequests : public testing::TestWithParam<NumbersCase> {};

TEST_P(NumberRequests, WriteOnePacketPerNumber)
{
    const NumbersCase &c = GetParam();
    const auto count = static_cast<uint32_t>(c.ids.size());
    // encode hands the lambda a buffer filled with 0xAA and reports a byte past the returned count
    // that no longer holds it. A row thus checks the count as well as the bytes, also when the
    // expected packet is empty.
    const Bytes bytes = encode([&](uint8_t *out) {
        switch (c.request) {
        case NumberRequest::ReadAskParam: return QM_ReadAskParam(c.ids.data(), count, out);
        case NumberRequest::LookDocName: return QM_LookDocName(c.ids.data(), count, out);
        case NumberRequest::DeleteDoc: return QM_DeleteDoc(c.ids.data(), count, out);
        }
        // Each of the three enumerators returns inside the switch, so this line only gives the
        // lambda a value on the path after it.
        return -1;
    });
    // Compared as hex text so that a failure shows both packets in the notation of the table.
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// A number travels as two 7-bit groups, high group first: 200 = 1 * 128 + 72 gives 01 48, and 300
// = 2 * 128 + 44 gives 02 2C. Higher bits are dropped, so 16384 + 5 is sent as 00 05 and -1 as 7F
// 7F. The delete packet carries its number twice, and an empty list writes nothing at all.
INSTANTIATE_TEST_SUITE_P(
    DocumentPackets, NumberRequests,
    testing::Values(
        NumbersCase{"ReadAskParamOneAnd200", NumberRequest::ReadAskParam, {1, 200}, hex("D4 00 00 01 D4 00 01 48")},
        NumbersCase{"ReadAskParamNone", NumberRequest::ReadAskParam, {}, {}},
        NumbersCase{"ReadAskParamLow14BitsOnly", NumberRequest::ReadAskParam, {16384 + 5, -1},
                    hex("D4 00 00 05 D4 00 7F 7F")},
        NumbersCase{"ReadAskParamEditionNumber", NumberRequest::ReadAskParam, {767}, hex("D4 00 05 7F")},
        NumbersCase{"LookDocNameSeven", NumberRequest::LookDocName, {7}, hex("E1 01 00 07")},
        NumbersCase{"LookDocNameTwo", NumberRequest::LookDocName, {7, 300}, hex("E1 01 00 07 E1 01 02 2C")},
        NumbersCase{"LookDocNameNone", NumberRequest::LookDocName, {}, {}},
        NumbersCase{"DeleteDoc300SentTwice", NumberRequest::DeleteDoc, {300}, hex("E1 00 02 2C 02 2C")},
        NumbersCase{"DeleteDocTwo", NumberRequest::DeleteDoc, {1, 16383}, hex("E1 00 00 01 00 01 E1 00 7F 7F 7F 7F")},
        NumbersCase{"DeleteDocNone", NumberRequest::DeleteDoc, {}, {}}),
    caseName<NumbersCase>);

// The expected bytes equal the ReadAskParam row for 767, since 767 = 5 * 128 + 127 gives 05 7F. A
// change to the way numbers are split has to keep both tests in agreement.
TEST(ReadAskEdition, AsksForParameter767)
{
    EXPECT_EQ(toHex(encode([](uint8_t *out) { return QM_ReadAskEdition(out); })), "D4 00 05 7F");
}

// --- QM_WriteParam -----------------------------------------------------------

struct WriteParamCase {
    const char *name;
    // Number and value pairs, sent in the order given here.
    std::vector<ParamValue> values;
    Bytes expected;
};

void PrintTo(const WriteParamCase &c, std::ostream *os) { *os << c.name; }

class WriteParam : public testing::TestWithParam<WriteParamCase> {};

// The value goes out twice in a row inside one packet, while the number goes out once. A packet is
// therefore 2 + 2 + 5 + 5 = 14 bytes long.
TEST_P(WriteParam, SendsNumberAndValueTwice)
{
    const WriteParamCase &c = GetParam();
    const Bytes bytes = encode([&](uint8_t *out) {
        return QM_WriteParam(c.values.data(), static_cast<uint32_t>(c.values.size()), out);
    });
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// A 32-bit value needs five 7-bit groups, high group first: 1000 = 7 * 128 + 104 ends in 07 68.
// Four groups hold 28 bits, so the first one carries just the top four: 0xFFFFFFFF starts with 0F
// and 0x80000000 with 08. The number keeps its low 14 bits, as in the read request.
INSTANTIATE_TEST_SUITE_P(
    DocumentPackets, WriteParam,
    testing::Values(
        WriteParamCase{"Three1000", {{3, 1000}}, hex("D4 01 00 03 00 00 00 07 68 00 00 00 07 68")},
        WriteParamCase{"AllBitsUnsigned", {{1, 0xFFFFFFFFu}}, hex("D4 01 00 01 0F 7F 7F 7F 7F 0F 7F 7F 7F 7F")},
        WriteParamCase{"TopBitOnly", {{2, 0x80000000u}}, hex("D4 01 00 02 08 00 00 00 00 08 00 00 00 00")},
        WriteParamCase{"NegativeNumberLow14Bits", {{-1, 0}}, hex("D4 01 7F 7F 00 00 00 00 00 00 00 00 00 00")},
        WriteParamCase{"TwoInOrder", {{3, 1000}, {4, 5}},
                       hex("D4 01 00 03 00 00 00 07 68 00 00 00 07 68 D4 01 00 04 00 00 00 00 05 00 00 00 00 05")},
        WriteParamCase{"None", {}, {}}),
    caseName<WriteParamCase>);

// --- QM_DownDocument ---------------------------------------------------------

struct DownDocumentCase {
    const char *name;
    // Passed through c_str(), so a zero byte inside it would end the name early.
    std::string documentName;
    // Raw bytes that follow the zero of the name. Unlike the name they keep their top bit.
    Bytes document;
    Bytes expected;
};

void PrintTo(const DownDocumentCase &c, std::ostream *os) { *os << c.name; }

class DownDocument : public testing::TestWithParam<DownDocumentCase> {};

TEST_P(DownDocument, WritesHeaderNameAndDocument)
{
    const DownDocumentCase &c = GetParam();
    // The document's length goes in as an argument, because its bytes may include 00. For an empty
    // document the length is 0 and data() may be null.
    const Bytes bytes = encode([&](uint8_t *out) {
        return QM_DownDocument(c.documentName.c_str(), c.document.data(),
                               static_cast<uint32_t>(c.document.size()), out);
    });
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// Six bytes that come before the name in each row and count towards its length limit.
const Bytes kDownHeader = hex("E1 02 00 01 E0 01");

// Name bytes with the top bit set are sent without it, after a 0F; 0E returns to plain bytes. A
// name starts plain, and its closing 00 needs no 0E first. A4 A4 A5 A5 41 42 C1 becomes 0F 24 24
// 25 25 0E 41 42 0F 41 00, where C1 and 41 differ only by the shift code. Literals such as
// "\xA4\xA4" "A" are split because a hex escape would take the A as one more digit.
INSTANTIATE_TEST_SUITE_P(
    DocumentPackets, DownDocument,
    testing::Values(
        DownDocumentCase{"SingleLetter", "A", {}, hex("E1 02 00 01 E0 01 41 00")},
        DownDocumentCase{"Big5CharacterShiftedOut", "\xA4\xA4", {}, kDownHeader + hex("0F 24 24 00")},
        DownDocumentCase{"BackToPlainShiftsIn", "\xA4\xA4" "A", {}, kDownHeader + hex("0F 24 24 0E 41 00")},
        DownDocumentCase{"EndsShiftedWithoutShiftIn", "A\xA4\xA4", {}, kDownHeader + hex("41 0F 24 24 00")},
        DownDocumentCase{"ShiftOnlyOnChange", "\xA4\xA4\xA5\xA5" "AB\xC1", {},
                         kDownHeader + hex("0F 24 24 25 25 0E 41 42 0F 41 00")},
        DownDocumentCase{"DocumentBytesUnmasked", "A", hex("80 FF 00 7F"), kDownHeader + hex("41 00 80 FF 00 7F")},
        // 6 + 305 characters pass 310: the 306th and later are dropped.
        DownDocumentCase{"LongNameCutAt305", std::string(400, 'a'), {}, kDownHeader + repeat(hex("61"), 305) + hex("00")},
        DownDocumentCase{"Name305Kept", std::string(305, 'a'), {}, kDownHeader + repeat(hex("61"), 305) + hex("00")},
        DownDocumentCase{"Name304Kept", std::string(304, 'a'), hex("01"),
                         kDownHeader + repeat(hex("61"), 304) + hex("00 01")},
        // The shift code counts: 0F plus 304 characters.
        DownDocumentCase{"LongShiftedNameCutAt304", std::string(400, '\xA4'), {},
                         kDownHeader + hex("0F") + repeat(hex("24"), 304) + hex("00")},
        // At 310 bytes a character with its shift code still goes: 313 bytes.
        DownDocumentCase{"LongestPossibleName", std::string(304, 'a') + std::string(10, '\xA4'), {},
                         kDownHeader + repeat(hex("61"), 304) + hex("0F 24 00")}),
    caseName<DownDocumentCase>);

// --- QM_ReadResultParam ------------------------------------------------------

struct ReadResultParamCase {
    const char *name;
    Bytes reply;
    // Number and value of each record that the parser should store, in reply order.
    std::vector<std::pair<int32_t, uint32_t>> expected;
};

void PrintTo(const ReadResultParamCase &c, std::ostream *os) { *os << c.name; }

class ReadResultParam : public testing::TestWithParam<ReadResultParamCase> {};

TEST_P(ReadResultParam, StoresTheValuesInOrder)
{
    const ReadResultParamCase &c = GetParam();
    // A record takes nine bytes, so length / 8 elements are enough, and the extra one shows an
    // overrun. The id -7 marks an untouched element, because a parsed number of 14 bits is never
    // negative.
    std::vector<ParamValue> out(c.reply.size() / 8 + 1, ParamValue{-7, 0xAAAAAAAAu});
    const int32_t stored =
        QM_ReadResultParam(c.reply.data(), static_cast<uint32_t>(c.reply.size()), out.data());
    // The result counts bytes, eight for each value: two records give 16. The assertion stops the
    // test before the loops below compare elements that were not stored.
    ASSERT_EQ(stored, static_cast<int32_t>(8 * c.expected.size()));
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
        EXPECT_EQ(out[k].id, c.expected[k].first) << "value " << k;
        EXPECT_EQ(out[k].value, c.expected[k].second) << "value " << k;
    }
    // Starts at the first element that should be untouched, which is element 0 when no record is
    // expected.
    for (std::size_t k = c.expected.size(); k < out.size(); ++k)
        EXPECT_EQ(out[k].id, -7) << "element " << k << " written but not counted";
}

// A record is D4 01, two number bytes and five value bytes, so eight bytes hold none and nine hold
// one; the 00 after it is optional. Records of number 767 carry text and are passed over, as are
// requests, whose second byte is 00. The five groups hold 35 bits and the top three are lost: 7F
// 7F 7F 7F 7E gives 0xFFFFFFFE.
INSTANTIATE_TEST_SUITE_P(
    DocumentPackets, ReadResultParam,
    testing::Values(
        ReadResultParamCase{"TwoReplies", hex("D4 01 00 03 00 00 00 07 68 00 D4 01 00 04 00 00 00 00 05 00"),
                            {{3, 1000}, {4, 5}}},
        ReadResultParamCase{"SevenBytesAreTooShort", hex("D4 01 00 03 00 00 00"), {}},
        ReadResultParamCase{"EightBytesHoldNoRecord", hex("D4 01 00 03 00 00 00 07"), {}},
        ReadResultParamCase{"NineBytesHoldOne", hex("D4 01 00 03 00 00 00 07 68"), {{3, 1000}}},
        ReadResultParamCase{"EditionRecordSkipped",
                            hex("D4 01 05 7F 56 31 2E 30 00 D4 01 00 04 00 00 00 00 05 00"), {{4, 5}}},
        ReadResultParamCase{"NoiseAndRequestEchoSkipped",
                            hex("12 34 D4 00 00 03 E1 01 00 07 D4 01 00 03 00 00 00 07 68 00"), {{3, 1000}}},
        ReadResultParamCase{"BackToBackRecords", hex("D4 01 00 01 00 00 00 00 01 D4 01 00 02 00 00 00 00 02"),
                            {{1, 1}, {2, 2}}},
        ReadResultParamCase{"LastRecordCutShort", hex("D4 01 00 01 00 00 00 00 01 D4 01 00 02 00 00 00 00"),
                            {{1, 1}}},
        ReadResultParamCase{"AllBitsValueAndLargestNumber", hex("D4 01 7F 7F 0F 7F 7F 7F 7F 00"),
                            {{16383, 0xFFFFFFFFu}}},
        ReadResultParamCase{"FirstGroupKeepsLow32Bits", hex("D4 01 00 01 7F 7F 7F 7F 7E 00"), {{1, 0xFFFFFFFEu}}},
        ReadResultParamCase{"NothingKnown", hex("00 01 02 03 04 05 06 07 08 09"), {}}),
    caseName<ReadResultParamCase>);

// --- QM_ReadResultEdition ----------------------------------------------------

struct ReadResultEditionCase {
    const char *name;
    Bytes reply;
    // Length of the text plus one for its zero. An empty text therefore gives 1, which keeps it
    // apart from 0, no edition record found.
    int32_t expectedResult;
    std::string expectedText;  // without its zero; meaningful when the result is > 0
};

void PrintTo(const ReadResultEditionCase &c, std::ostream *os) { *os << c.name; }

class ReadResultEdition : public testing::TestWithParam<ReadResultEditionCase> {};

TEST_P(ReadResultEdition, CopiesTheEditionText)
{
    const ReadResultEditionCase &c = GetParam();
    // The longest result is 256 bytes, 255 characters and the zero; the 16 bytes behind them catch
    // an overrun. The cast gives the filling the type of the elements, so later comparisons hold
    // whether char is signed or not.
    std::vector<char> text(256 + 16, static_cast<char>(kSentinel));
    const int32_t stored = QM_ReadResultEdition(c.reply.data(), static_cast<uint32_t>(c.reply.size()), text.data());
    // Has to stop the test on a mismatch, since the result is used as an index below.
    ASSERT_EQ(stored, c.expectedResult);
    // With a result of 0 there is no zero byte to look for, and stored - 1 would point before the
    // buffer.
    if (stored > 0) {
        EXPECT_EQ(std::string(text.data(), static_cast<std::size_t>(stored - 1)), c.expectedText);
        EXPECT_EQ(text[static_cast<std::size_t>(stored - 1)], '\0');
    }
    for (std::size_t k = static_cast<std::size_t>(stored); k < text.size(); ++k)
        ASSERT_EQ(text[k], static_cast<char>(kSentinel)) << "byte " << k << " written but not counted";
}

// Builds replies too long to write out. The caller chooses what follows the text, so a row can
// also leave out the closing zero.
Bytes editionReply(const std::string &text, const Bytes &after)
{
    // Bytes is a std::vector, so argument-dependent lookup searches std and not qmtest; the
    // using-declaration for operator+ makes this line compile.
    return hex("D4 01 05 7F") + Bytes(text.begin(), text.end()) + after;
}

// The text ends at a zero, at a byte with the top bit set such as D4, or at the end of the reply.
// A reply of six bytes is refused even with a complete text in it, while seven are enough. Of 300
// characters the first 255 are kept, and the result is 256.
INSTANTIATE_TEST_SUITE_P(
    DocumentPackets, ReadResultEdition,
    testing::Values(
        ReadResultEditionCase{"FourCharacters", hex("D4 01 05 7F 56 31 2E 30 00 00 00"), 5, "V1.0"},
        ReadResultEditionCase{"EndsAtACommandByte", hex("D4 01 05 7F 56 31 2E 30 D4 00 00"), 5, "V1.0"},
        ReadResultEditionCase{"NoEditionRecord", hex("D4 01 00 03 00 00 00 07 68 00"), 0, ""},
        ReadResultEditionCase{"AfterAValueRecord", hex("D4 01 00 03 00 00 00 07 68 D4 01 05 7F 41 42 00 00"), 3, "AB"},
        ReadResultEditionCase{"AfterNoise", hex("00 12 D0 D4 00 05 7F D4 01 05 7F 41 42 43 00"), 4, "ABC"},
        ReadResultEditionCase{"EmptyText", hex("D4 01 05 7F 00 00 00"), 1, ""},
        ReadResultEditionCase{"SixBytesAreTooShort", hex("D4 01 05 7F 41 00"), 0, ""},
        ReadResultEditionCase{"TextCutByTheEndOfTheReply", hex("D4 01 05 7F 41 42 43"), 4, "ABC"},
        ReadResultEditionCase{"At255CharactersTheZeroIsStored", editionReply(std::string(255, 'x'), hex("00")), 256,
                              std::string(255, 'x')},
        ReadResultEditionCase{"LongTextKeeps255", editionReply(std::string(300, 'y'), hex("00")), 256,
                              std::string(255, 'y')},
        ReadResultEditionCase{"LongTextWithoutZero", editionReply(std::string(400, 'z'), {}), 256,
                              std::string(255, 'z')}),
    caseName<ReadResultEditionCase>);

// --- QM_LookDocNameResult ----------------------------------------------------

struct LookDocNameResultCase {
    const char *name;
    Bytes reply;
    // Number and decoded name, with the top bits put back.
    std::vector<std::pair<int32_t, std::string>> expected;
};

void PrintTo(const LookDocNameResultCase &c, std::ostream *os) { *os << c.name; }

class LookDocNameResult : public testing::TestWithParam<LookDocNameResultCase> {};

TEST_P(LookDocNameResult, StoresCompleteEntries)
{
    const LookDocNameResultCase &c = GetParam();
    DocEntry blank;
    // Fills the whole struct, padding included, so that the memcmp below can compare entire
    // entries.
    std::memset(&blank, kSentinel, sizeof blank);
    // The shortest entry is E1 01, two number bytes and a zero, five bytes in all. Length / 5
    // entries are thus enough, and the extra one shows an overrun.
    std::vector<DocEntry> out(c.reply.size() / 5 + 1, blank);
    const int32_t stored =
        QM_LookDocNameResult(c.reply.data(), static_cast<uint32_t>(c.reply.size()), out.data());
    // Counted in bytes, 204 for each entry: two entries give 408.
    ASSERT_EQ(stored, static_cast<int32_t>(204 * c.expected.size()));
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
        EXPECT_EQ(out[k].id, c.expected[k].first) << "entry " << k;
        const std::string &name = c.expected[k].second;
        // Keeps the index of the closing zero inside the array, so a row may expect at most 199
        // characters.
        ASSERT_LT(name.size(), sizeof out[k].name);
        EXPECT_EQ(std::string(out[k].name, name.size()), name) << "entry " << k;
        EXPECT_EQ(out[k].name[name.size()], '\0') << "entry " << k;
    }
    // An entry cut short by the end of the reply is not counted and not written.
    for (std::size_t k = c.expected.size(); k < out.size(); ++k)
        EXPECT_EQ(std::memcmp(&out[k], &blank, sizeof blank), 0) << "entry " << k << " written but not counted";
}

// Adds no shift codes, so the name must consist of plain 7-bit characters. The number is split as
// in the requests: 300 gives 02 2C.
Bytes nameReply(int id, const std::string &name)
{
    return hex("E1 01") + Bytes{static_cast<uint8_t>(id >> 7 & 0x7F), static_cast<uint8_t>(id & 0x7F)} +
           Bytes(name.begin(), name.end()) + hex("00");
}

// After 0F each byte gets its top bit back, so 21 becomes A1; 0E ends this, and neither code is
// stored. The shift state lasts beyond the zero of a name: in the second entry of
// ShiftCarriesOverEntries a bare 22 reads as A2. Of a name of 250 characters 199 are kept, but the
// rest is still read up to its zero, so the next entry is found.
INSTANTIATE_TEST_SUITE_P(
    DocumentPackets, LookDocNameResult,
    testing::Values(
        LookDocNameResultCase{"ShiftedName", hex("E1 01 00 07 0F 21 22 0E 41 00"), {{7, "\xA1\xA2" "A"}}},
        LookDocNameResultCase{"EndsBeforeTheZero", hex("E1 01 00 07 0F 21 22 0E 41"), {}},
        LookDocNameResultCase{"EndsInsideTheNumber", hex("E1 01 00"), {}},
        LookDocNameResultCase{"EmptyName", hex("E1 01 00 09 00"), {{9, ""}}},
        LookDocNameResultCase{"ShiftCarriesOverEntries", hex("E1 01 00 01 0F 21 00 E1 01 00 02 22 00"),
                              {{1, "\xA1"}, {2, "\xA2"}}},
        LookDocNameResultCase{"SecondEntryCutShort", hex("E1 01 00 01 41 00 E1 01 00 02 42"), {{1, "A"}}},
        LookDocNameResultCase{"NoiseAndDeleteEchoSkipped", hex("12 34 E1 00 00 01 00 01 D0 E1 01 02 2C 41 42 00"),
                              {{300, "AB"}}},
        LookDocNameResultCase{"Name199Kept", nameReply(5, std::string(199, 'n')), {{5, std::string(199, 'n')}}},
        LookDocNameResultCase{"Name200CutTo199", nameReply(5, std::string(200, 'n')), {{5, std::string(199, 'n')}}},
        LookDocNameResultCase{"LongNameCutAndNextEntryInStep",
                              nameReply(5, std::string(250, 'n')) + nameReply(6, "short"),
                              {{5, std::string(199, 'n')}, {6, "short"}}},
        LookDocNameResultCase{"NothingKnown", hex("D4 01 00 03 00 00 00 07 68 00"), {}}),
    caseName<LookDocNameResultCase>);

}  // namespace
