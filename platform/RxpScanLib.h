#pragma once

#include "MappedFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Riegl's scanner kit as brisant uses it: a read connection, the RXP
// decoder that cuts the stream into packets, the packet dispatcher and the
// point cloud that turns shots into targets. This stand-in decodes the
// stand-in RXP container (StandInScans.md). Failures raise
// std::runtime_error with a text for the user.
namespace scanlib {

class basic_rconnection {
public:
    // Opens the stream at `address` (a file path); `options` is not looked at.
    static std::shared_ptr<basic_rconnection> create(const std::string& address,
                                                     const std::string& options);
    virtual ~basic_rconnection() = default;
    // Up to `size` bytes; 0 at the end of the stream.
    virtual size_t read(void* into, size_t size) = 0;
    // Bytes left; the decoder refuses a packet that runs past them.
    virtual uint64_t remaining() const = 0;
};

// Whole packets, as the decoder hands them to the dispatcher.
class buffer {
public:
    const unsigned char* begin() const { return bytes_.data(); }
    const unsigned char* end() const { return bytes_.data() + bytes_.size(); }
    size_t size() const { return bytes_.size(); }

private:
    friend class decoder_rxpmarker;
    std::vector<unsigned char> bytes_;
};

class decoder_rxpmarker {
public:
    // Buffers of up to `packetsPerBuffer` packets; a packet whose payload is
    // longer than `largestPacket` bytes is a corrupt stream. With
    // `checkMagic` the stream must begin with the RXP container's magic.
    decoder_rxpmarker(std::shared_ptr<basic_rconnection> connection, size_t packetsPerBuffer,
                      size_t largestPacket, bool checkMagic);
    // The next whole packets; an empty buffer at the end of the input.
    void get(buffer& into);
    bool eoi() const { return end_; }

private:
    std::shared_ptr<basic_rconnection> connection_;
    size_t packetsPerBuffer_;
    size_t largestPacket_;
    bool end_ = false;
};

struct line_start_up {};
struct line_start_dn {};
struct unsolicited_message {
    std::string_view message;  // the packet's bytes, NULs included
};

struct echo {
    float x, y, z;
    float reflectance;  // NaN when the echo carries none
};
struct shot {
    const unsigned char* echoes;  // echo_count records of 4 floats
    unsigned echo_count;
    echo at(unsigned i) const;
};

class basic_packets {
public:
    virtual ~basic_packets() = default;
    // Calls the packet handlers in stream order; a packet of an unknown kind
    // is passed over, a malformed one raises.
    void dispatch(const unsigned char* begin, const unsigned char* end);

protected:
    // The kit's own handling: it keeps count of what it saw.
    virtual void onLineStartUp(const line_start_up&) { ++line_starts_up; }
    virtual void onLineStartDown(const line_start_dn&) { ++line_starts_down; }
    virtual void onUnsolicitedMessage(const unsolicited_message&) { ++messages; }
    virtual void onShot(const shot&) {}

    uint64_t line_starts_up = 0;
    uint64_t line_starts_down = 0;
    uint64_t messages = 0;
};

// One target of a shot, as the point cloud computes it.
struct target {
    float vertex[3];
    float reflectance;
};

class pointcloud : public virtual basic_packets {
public:
    // Target notification kinds.
    enum : int {
        single = 0,    // the only target of its shot
        first = 1,     // the first of several
        interior = 2,  // a later one that is not the last
        last = 3,      // the last of several
        none = 4       // a shot without target
    };

    explicit pointcloud(bool sync_to_pps);

protected:
    // Called for every target of every shot (the target concerned is the
    // last of `targets`) and once for a shot without target. Kinds 1 and 2
    // come as the shot's next echo arrives, 0 and 3 as the shot ends.
    virtual void onTarget(int kind) { (void)kind; }
    void onShot(const shot& s) override;

    std::vector<target> targets;  // the current shot's targets so far
    bool sync_to_pps;
};

}  // namespace scanlib
