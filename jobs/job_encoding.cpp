/*
 * Encodes move records into the bytes of a job: a header, the moves chunk by chunk, and a tail
 * kept apart from the body. encodeJob takes ready chunks, while encodeRows also ends a chunk at
 * each row start and so learns the byte offset of the row. encodedFromRow relies on that layout to
 * drop leading rows without calling the encoder again. The encoder calls of a job share one packet
 * buffer, copied out before the next call overwrites it.
 */
#include "jobs/job_encoding.h"

#include <QCryptographicHash>

#include <algorithm>

#include "link/move_records.h"

namespace qm::jobs {

QString encoderMissingText()
{
    return QString::fromUtf8("雕刻指令程式庫 QmParam 未載入");
}

namespace {

// The encoder writes at most 18 bytes a record and checks no room.
constexpr std::size_t kPacketRoom = link::kChunkRecords * 18 + 64;

void appendPacket(std::vector<uint8_t> &to, const uint8_t *packet, int32_t count)
{
    // A count of 0 or below adds nothing; a negative one would otherwise give a range that ends
    // before it begins.
    to.insert(to.end(), packet, packet + std::max(count, 0));
}

// Process start and group start: the header of every job.
void appendHeader(std::vector<uint8_t> &body, const JobSettings &settings, const JobEncoder &encoder, uint8_t *packet)
{
    const ProcessRecord process = link::jobProcess();
    appendPacket(body, packet, encoder.processStart(&process, packet));
    const GroupRecord group = link::jobGroup(settings.lowPower, settings.highPower, 3, settings.speed);
    appendPacket(body, packet, encoder.groupStart(&group, packet));
}

// Group end and process end.
void appendTail(std::vector<uint8_t> &tail, const JobEncoder &encoder, uint8_t *packet)
{
    appendPacket(tail, packet, encoder.groupEnd(packet));
    appendPacket(tail, packet, encoder.processEnd(packet));
}

// One encoder call per chunk of at most kChunkRecords records.
void appendRecords(std::vector<uint8_t> &body, std::span<const MoveRecord> records, const JobEncoder &encoder,
                   uint8_t *packet)
{
    for (const auto &piece : recordChunks(records))  // never more than the packet holds
        appendPacket(body, packet, encoder.moveTo(piece.data(), static_cast<uint32_t>(piece.size()), packet));
}

}  // namespace

link::JobBytes encodeJob(std::span<const std::span<const MoveRecord>> chunks, const JobSettings &settings,
                         const JobEncoder &encoder)
{
    link::JobBytes job;
    if (!encoder.bound())
        return job;
    uint8_t packet[kPacketRoom];
    std::size_t records = 0;
    for (const auto &chunk : chunks)
        records += chunk.size();
    // 11 bytes a record is only an estimate that spares reallocations; the vector still grows when
    // the records take more.
    job.body.reserve(64 + records * 11);
    appendHeader(job.body, settings, encoder, packet);
    for (const auto &chunk : chunks)
        appendRecords(job.body, chunk, encoder, packet);
    appendTail(job.tail, encoder, packet);
    return job;
}

EncodedJob encodeRows(std::span<const MoveRecord> records, std::span<const RowStart> rows,
                      const JobSettings &settings, const JobEncoder &encoder)
{
    EncodedJob job;
    // Checked before any entry point is called, so an unbound encoder gives empty bytes and an
    // empty layout, not a lone header.
    if (!encoder.bound())
        return job;
    uint8_t packet[kPacketRoom];
    link::JobBytes &bytes = job.bytes;
    bytes.body.reserve(64 + records.size() * 11);
    appendHeader(bytes.body, settings, encoder, packet);
    JobLayout &layout = job.layout;
    layout.headerBytes = bytes.body.size();
    bool ordered = true;
    std::size_t done = 0;  // records encoded so far
    for (const RowStart &start : rows) {
        // A row that appends nothing begins where the next one does.
        if (start.firstRecord > records.size() || start.firstRecord < done ||
            (!layout.rows.empty() && start.row <= layout.rows.back())) {
            ordered = false;
            break;
        }
        // Encodes what lies before this row, so that a chunk ends at its start and the body's size
        // is the offset of its first byte. With starts 0 and 40, the first pass encodes nothing
        // and places its row right after the header; the second encodes records 0 to 39.
        appendRecords(bytes.body, records.subspan(done, start.firstRecord - done), encoder, packet);
        done = start.firstRecord;
        layout.rows.push_back(start.row);
        layout.rowFirstBytes.push_back(bytes.body.size());
    }
    // Covers the last row and, after a break, everything not yet encoded, so the bytes are
    // complete even when the rows are dropped below.
    appendRecords(bytes.body, records.subspan(done), encoder, packet);
    appendTail(bytes.tail, encoder, packet);
    layout.bodyBytes = bytes.body.size();
    layout.tailBytes = bytes.tail.size();
    if (!ordered) {
        layout.rows.clear();
        layout.rowFirstBytes.clear();
    }
    return job;
}

EncodedJob encodedFromRow(const EncodedJob &whole, int row)
{
    EncodedJob job;
    job.layout = whole.layout.fromRow(row);
    const std::vector<uint8_t> &body = whole.bytes.body;
    const std::size_t header = std::min(whole.layout.headerBytes, body.size());
    // With a header of 30 bytes, a whole body of 1000 and a cut one of 630, 370 bytes are skipped
    // and copying goes on at byte 400.
    const std::size_t skipped = whole.layout.bodyBytes - job.layout.bodyBytes;  // the rows above `row`
    job.bytes.body.reserve(job.layout.bodyBytes);
    job.bytes.body.assign(body.begin(), body.begin() + std::ptrdiff_t(header));
    job.bytes.body.insert(job.bytes.body.end(), body.begin() + std::ptrdiff_t(std::min(header + skipped, body.size())),
                          body.end());
    job.bytes.tail = whole.bytes.tail;
    return job;
}

std::vector<std::span<const MoveRecord>> recordChunks(std::span<const MoveRecord> records)
{
    std::vector<std::span<const MoveRecord>> chunks;
    // The chunks are views into the caller's records, which must outlive them.
    for (std::size_t first = 0; first < records.size(); first += link::kChunkRecords)
        chunks.push_back(records.subspan(first, std::min<std::size_t>(link::kChunkRecords, records.size() - first)));
    return chunks;
}

std::vector<uint8_t> inOnePiece(link::JobBytes job)
{
    std::vector<uint8_t> bytes = std::move(job.body);
    bytes.insert(bytes.end(), job.tail.begin(), job.tail.end());
    return bytes;
}

QString jobBytesSha256(const link::JobBytes &job)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Body, then tail, is the order inOnePiece joins them in, so the digest is the same without
    // building the joined copy.
    for (const std::vector<uint8_t> *part : {&job.body, &job.tail})
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(part->data()), qsizetype(part->size())));
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace qm::jobs
