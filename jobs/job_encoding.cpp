#include "jobs/job_encoding.h"

#include <QCryptographicHash>

#include <algorithm>

#include "link/move_records.h"

namespace qm::jobs {

QString encoderMissingText()
{
    return QString::fromUtf8("雕刻指令程式庫 QmParam 未載入");
}

link::JobBytes encodeJob(std::span<const std::span<const MoveRecord>> chunks, const JobSettings &settings,
                         const JobEncoder &encoder)
{
    link::JobBytes job;
    if (!encoder.bound())
        return job;
    // The encoder writes at most 18 bytes a record and checks no room.
    uint8_t packet[link::kChunkRecords * 18 + 64];
    const auto append = [&packet](std::vector<uint8_t> &to, int32_t count) {
        to.insert(to.end(), packet, packet + std::max(count, 0));
    };
    std::size_t records = 0;
    for (const auto &chunk : chunks)
        records += chunk.size();
    job.body.reserve(64 + records * 11);

    const ProcessRecord process = link::jobProcess();
    append(job.body, encoder.processStart(&process, packet));
    const GroupRecord group = link::jobGroup(settings.lowPower, settings.highPower, 3, settings.speed);
    append(job.body, encoder.groupStart(&group, packet));
    for (const auto &chunk : chunks) {
        for (const auto &piece : recordChunks(chunk))  // never more than the packet holds
            append(job.body, encoder.moveTo(piece.data(), static_cast<uint32_t>(piece.size()), packet));
    }
    append(job.tail, encoder.groupEnd(packet));
    append(job.tail, encoder.processEnd(packet));
    return job;
}

std::vector<std::span<const MoveRecord>> recordChunks(std::span<const MoveRecord> records)
{
    std::vector<std::span<const MoveRecord>> chunks;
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
    for (const std::vector<uint8_t> *part : {&job.body, &job.tail})
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(part->data()), qsizetype(part->size())));
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace qm::jobs
