#include "RxpScanLib.h"

#include "StandInFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace standin;

namespace scanlib {

namespace {

class file_rconnection final : public basic_rconnection {
public:
    explicit file_rconnection(const std::string& path)
    {
        if (!file_.open(path))
            throw std::runtime_error("cannot open '" + path + "': " + std::strerror(errno));
    }
    size_t read(void* into, size_t size) override
    {
        const size_t n = size_t(std::min<uint64_t>(size, remaining()));
        if (n)
            std::memcpy(into, file_.data() + offset_, n);
        offset_ += n;
        return n;
    }
    uint64_t remaining() const override { return file_.size() - offset_; }

private:
    MappedFile file_;
    uint64_t offset_ = 0;
};

}  // namespace

std::shared_ptr<basic_rconnection> basic_rconnection::create(const std::string& address,
                                                             const std::string&)
{
    return std::make_shared<file_rconnection>(address);
}

decoder_rxpmarker::decoder_rxpmarker(std::shared_ptr<basic_rconnection> connection,
                                     size_t packetsPerBuffer, size_t largestPacket,
                                     bool checkMagic)
    : connection_(std::move(connection)),
      packetsPerBuffer_(std::max<size_t>(packetsPerBuffer, 1)),
      largestPacket_(largestPacket)
{
    if (!connection_)
        throw std::runtime_error("no connection");
    if (checkMagic) {
        unsigned char head[kRxpHeaderSize];
        if (connection_->read(head, sizeof head) != sizeof head ||
            std::memcmp(head, kRxpMagic, kMagicSize) != 0)
            throw std::runtime_error("not an RXP stream");
        if (standin::get<uint32_t>(head + kMagicSize) != kVersion)
            throw std::runtime_error("unsupported RXP stream version");
    }
}

void decoder_rxpmarker::get(buffer& into)
{
    into.bytes_.clear();
    size_t packets = 0;
    while (packets < packetsPerBuffer_ && connection_->remaining() > 0) {
        unsigned char head[kRxpPacketHeaderSize];
        if (connection_->read(head, sizeof head) != sizeof head)
            throw std::runtime_error("RXP stream ends inside a packet");
        const size_t length = standin::get<uint16_t>(head + 2);
        if (length > largestPacket_)
            throw std::runtime_error("RXP packet too long");
        if (length > connection_->remaining())
            throw std::runtime_error("RXP stream ends inside a packet");
        const size_t at = into.bytes_.size();
        into.bytes_.resize(at + sizeof head + length);
        std::memcpy(into.bytes_.data() + at, head, sizeof head);
        connection_->read(into.bytes_.data() + at + sizeof head, length);
        ++packets;
    }
    if (packets == 0)
        end_ = true;
}

echo shot::at(unsigned i) const
{
    const unsigned char* p = echoes + kRxpEchoSize * i;
    return {get<float>(p), get<float>(p + 4), get<float>(p + 8), get<float>(p + 12)};
}

void basic_packets::dispatch(const unsigned char* begin, const unsigned char* end)
{
    const unsigned char* p = begin;
    while (p < end) {
        if (size_t(end - p) < kRxpPacketHeaderSize)
            throw std::runtime_error("RXP packet cut short");
        const uint8_t kind = p[0];
        const size_t length = get<uint16_t>(p + 2);
        const unsigned char* payload = p + kRxpPacketHeaderSize;
        if (size_t(end - payload) < length)
            throw std::runtime_error("RXP packet cut short");
        switch (kind) {
        case kRxpLineStartUp:
            onLineStartUp(line_start_up{});
            break;
        case kRxpLineStartDown:
            onLineStartDown(line_start_dn{});
            break;
        case kRxpUnsolicitedMessage:
            onUnsolicitedMessage(
                unsolicited_message{std::string_view(reinterpret_cast<const char*>(payload), length)});
            break;
        case kRxpShot: {
            if (length < 1 || payload[0] > kRxpMaxEchoes || length != 1 + kRxpEchoSize * payload[0])
                throw std::runtime_error("bad RXP shot packet");
            onShot(shot{payload + 1, payload[0]});
            break;
        }
        default:
            break;  // packets this kit does not know are passed over
        }
        p = payload + length;
    }
}

pointcloud::pointcloud(bool sync) : sync_to_pps(sync)
{
    targets.reserve(kRxpMaxEchoes);
}

void pointcloud::onShot(const shot& s)
{
    targets.clear();
    for (unsigned i = 0; i < s.echo_count; ++i) {
        // The previous echo is now known not to be the last.
        if (i > 0)
            onTarget(i == 1 ? first : interior);
        const echo e = s.at(i);
        targets.push_back(target{{e.x, e.y, e.z}, e.reflectance});
    }
    onTarget(s.echo_count == 0 ? none : s.echo_count == 1 ? single
                                                          : last);
}

}  // namespace scanlib
