#include "StandInScanWriter.h"

#include "StandInFormat.h"

#include "core/ReplaceFile.h"

#include <algorithm>
#include <ostream>

using namespace standin;

namespace {
constexpr size_t kBufferSize = 1 << 20;
}

StandInScanWriter::StandInScanWriter(const std::string& path, const char* magic,
                                     uint64_t expectedPoints)
    : file_(std::make_unique<ReplaceFile>(path)), expectedPoints_(expectedPoints)
{
    buffer_.reserve(kBufferSize);
    if (!file_->isOpen())
        error_ = file_->errorText().empty() ? "cannot create " + path : file_->errorText();
    append(magic, kMagicSize);
    const uint32_t version = kVersion;
    append(&version, 4);
}

StandInScanWriter::~StandInScanWriter()
{
    if (file_)
        file_->discard();
}

void StandInScanWriter::append(const void* bytes, size_t size)
{
    if (buffer_.size() + size > kBufferSize)
        flushBuffer();
    const auto* p = static_cast<const unsigned char*>(bytes);
    buffer_.insert(buffer_.end(), p, p + size);
}

void StandInScanWriter::flushBuffer()
{
    if (file_->isOpen() && !buffer_.empty())
        file_->out().write(reinterpret_cast<const char*>(buffer_.data()),
                           std::streamsize(buffer_.size()));
    buffer_.clear();
}

bool StandInScanWriter::finish()
{
    if (!file_)
        return false;
    flushBuffer();
    if (checkCount_ && points_ != expectedPoints_) {
        error_ = "point count does not match the header";
        file_->discard();
        file_.reset();
        return false;
    }
    const bool ok = error_.empty() && file_->commit();
    if (!ok && error_.empty())
        error_ = file_->errorText();
    file_.reset();
    return ok;
}

FaroStandInWriter::FaroStandInWriter(const std::string& path, const FaroStandInHeader& h)
    : StandInScanWriter(path, kFaroMagic, uint64_t(h.columns) * h.rows)
{
    const uint32_t fields[3] = {h.columns, h.rows, h.colour ? kFaroColourFlag : 0u};
    append(fields, sizeof fields);
    append(h.position, sizeof h.position);
    append(h.axis, sizeof h.axis);
    append(&h.angle, sizeof h.angle);
}

void FaroStandInWriter::addPoint(float x, float y, float z, uint32_t value)
{
    unsigned char record[kFaroPointSize];
    put(record, x);
    put(record + 4, y);
    put(record + 8, z);
    put(record + 12, value);
    append(record, sizeof record);
    countPoint();
}

Riegl3ddStandInWriter::Riegl3ddStandInWriter(const std::string& path,
                                             const Riegl3ddStandInHeader& h)
    : StandInScanWriter(path, k3ddMagic, uint64_t(h.lines) * h.pointsPerLine)
{
    const uint32_t fields[3] = {h.lines, h.pointsPerLine, h.ready ? 1u : 0u};
    append(fields, sizeof fields);
    append(h.matrix, sizeof h.matrix);
}

void Riegl3ddStandInWriter::addPoint(float x, float y, float z, float amplitude)
{
    const float record[4] = {x, y, z, amplitude};
    append(record, sizeof record);
    countPoint();
}

PtzStandInWriter::PtzStandInWriter(const std::string& path, const PtzStandInHeader& h)
    : StandInScanWriter(path, kPtzMagic, uint64_t(h.columns) * h.rows)
{
    const uint32_t fields[3] = {h.columns, h.rows, 0u};
    append(fields, sizeof fields);
    append(h.transform, sizeof h.transform);
}

void PtzStandInWriter::addPoint(bool valid, float x, float y, float z, float intensity)
{
    unsigned char record[kPtzPointSize];
    put(record, x);
    put(record + 4, y);
    put(record + 8, z);
    put(record + 12, intensity);
    put(record + 16, valid ? kPtzValidFlag : 0u);
    append(record, sizeof record);
    countPoint();
}

RxpStandInWriter::RxpStandInWriter(const std::string& path)
    : StandInScanWriter(path, kRxpMagic, 0)
{
    checkCount_ = false;
}

void RxpStandInWriter::rawPacket(uint8_t kind, const std::string& payload)
{
    const size_t length = std::min<size_t>(payload.size(), 65535);
    unsigned char head[kRxpPacketHeaderSize] = {kind, 0, 0, 0};
    put(head + 2, uint16_t(length));
    append(head, sizeof head);
    append(payload.data(), length);
}

void RxpStandInWriter::lineStartUp()
{
    rawPacket(kRxpLineStartUp, std::string());
}

void RxpStandInWriter::lineStartDown()
{
    rawPacket(kRxpLineStartDown, std::string());
}

void RxpStandInWriter::shot(const RxpEcho* echoes, unsigned count)
{
    count = std::min(count, kRxpMaxEchoes);
    std::string payload(1 + kRxpEchoSize * count, '\0');
    payload[0] = char(count);
    for (unsigned i = 0; i < count; ++i) {
        const float values[4] = {echoes[i].x, echoes[i].y, echoes[i].z, echoes[i].reflectance};
        std::memcpy(payload.data() + 1 + kRxpEchoSize * i, values, sizeof values);
    }
    rawPacket(kRxpShot, payload);
}

void RxpStandInWriter::unsolicitedMessage(const std::string& text)
{
    rawPacket(kRxpUnsolicitedMessage, text);
}
