/*
 * Provides two loopback servers, a bounded wait and a byte builder for tests that need the far end
 * of a socket. Each server binds in its constructor, so listening() is settled before the test
 * connects, and then serves on a thread of its own. FakePeer takes clients one after another and
 * passes each complete line to its responder, for which modellingProgramReply supplies ready
 * answers built with Bytes. FakeImportPeer serves a single client and is done. Both poll in 20 ms
 * steps so that their destructors can stop and join the thread.
 */
#pragma once
// Small peers for the plug-in's tests: a command peer on the link's port
// that answers each line as the test says and keeps the lines it got, and
// the bytes of import-channel messages.
#include <arpa/inet.h>
#include "tests/support/FreeLinkPorts.h"
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Polls until the condition holds; false when it still does not after a
// time far beyond what a loaded machine takes, so that only a fault fails.
inline bool eventually(const std::function<bool()>& condition)
{
    // The steady clock keeps the deadline unaffected by changes to the system time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        ::usleep(5000);
    }
    return true;
}

// The responder runs on the serving thread, so whatever it refers to must outlive the peer and
// bear use from that thread.
class FakePeer {
public:
    // The answer to one line: the reply bytes.
    using Responder = std::function<std::string(const std::string& line)>;

    FakePeer(std::uint16_t port, Responder responder) : responder_(std::move(responder))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Lets a new peer bind the port while connections of an earlier one still linger in
        // TIME_WAIT.
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // If either call fails no thread is started, and listening() is how the test finds out.
        listening_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(listener_, 4) == 0;
        if (listening_)
            thread_ = std::thread([this] { serve(); });
    }
    ~FakePeer()
    {
        // The order counts: the thread has to be joined before the listener is closed, because
        // until then it may still be polling that descriptor.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    bool listening() const { return listening_; }
    std::vector<std::string> lines()
    {
        // Returns a copy made under the lock, as the serving thread may be appending meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Waits (bounded) until n lines have arrived.
    bool waitForLines(std::size_t n)
    {
        return eventually([&] { return lines().size() >= n; });
    }

private:
    void serve()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Belongs to one connection: an unfinished line is dropped when the client goes.
            std::string pending;
            while (!stop_) {
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                // Zero means the client closed and a negative value an error; both lead back to
                // accepting the next client.
                if (n <= 0)
                    break;
                pending.append(buffer, static_cast<std::size_t>(n));
                std::size_t end;
                // TCP keeps no line boundaries. If "a\nb" arrives, "a\n" is handled now and "b"
                // waits for its newline; several lines in one read are answered in turn.
                while ((end = pending.find('\n')) != std::string::npos) {
                    const std::string line = pending.substr(0, end + 1);
                    pending.erase(0, end + 1);
                    {
                        // The line is stored before it is answered, so a client that has its reply
                        // can count on finding the line in lines(). The lock ends before the
                        // responder runs, which may therefore call lines() itself.
                        std::lock_guard<std::mutex> lock(mutex_);
                        lines_.push_back(line);
                    }
                    const std::string reply = responder_(line);
                    // An empty reply sends nothing, for commands that have no answer. MSG_NOSIGNAL
                    // keeps a client that has already gone from raising SIGPIPE.
                    if (!reply.empty())
                        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
            }
            ::close(fd);
        }
    }

    Responder responder_;
    int listener_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    // Started in the constructor's body, when the mutex and the lines declared below already
    // exist, and joined before they are destroyed.
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Little-endian words for replies and import messages.
struct Bytes {
    std::string data;
    Bytes& i32(std::int32_t v)
    {
        // Shifting an unsigned value gives the same bytes on any host and is well defined for
        // negatives: -2 becomes fe ff ff ff.
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
        return *this;
    }
    Bytes& f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            data += static_cast<char>((bits >> (8 * i)) & 0xff);
        return *this;
    }
    Bytes& f64s(std::initializer_list<double> values)
    {
        for (double v : values)
            f64(v);
        return *this;
    }
    Bytes& text(const std::string& t)
    {
        data += t;
        return *this;
    }
    // A name goes out as its length and then its letters, without a terminator: "Pipe" is 04 00 00
    // 00 and four bytes.
    Bytes& name(const std::string& kind) { return i32(static_cast<std::int32_t>(kind.size())).text(kind); }
};

// The modelling program's usual answers, by the first word of the line.
inline std::string modellingProgramReply(const std::string& line, double measured[3])
{
    // The newline is a delimiter too, so a command without arguments still matches.
    const std::string word = line.substr(0, line.find_first_of(" \n"));
    if (word == "getVersion")
        return Bytes().i32(2).i32(380004).i32(6).text("vandrl").data;
    if (word == "checkVersion")
        return Bytes().i32(42).data;
    if (word == "viewpoint")
        return Bytes().i32(42).data;
    // Reads the caller's three numbers at the time of the call, so a test can change them between
    // measurements.
    if (word == "measurePoint")
        return Bytes().f64(measured[0]).f64(measured[1]).f64(measured[2]).data;
    if (word == "getExtents")
        return Bytes().f64s({0, 0, 0, 0, 0, 0}).data;
    if (word == "getCellPathv8" || word == "getCellPathv7")
        return Bytes().i32(0).data;
    // FakePeer sends nothing for an empty string, so these commands go unanswered.
    if (word == "defineVolume" || word == "resetVolume")
        return "";
    return Bytes().i32(0).data;
}

// The modelling program's end of the import channel: takes one connection,
// sends the messages and counts the acknowledgements that come back.
class FakeImportPeer {
public:
    explicit FakeImportPeer(std::string messages) : messages_(std::move(messages))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(linkImportPort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(listener_, 1) == 0;
        if (listening_)
            thread_ = std::thread([this] { serve(); });
    }
    ~FakeImportPeer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    bool listening() const { return listening_; }
    int acks() const { return acks_; }
    bool waitForAcks(int n)
    {
        return eventually([&] { return acks_ >= n; });
    }

private:
    void serve()
    {
        int fd = -1;
        // Accepts one client at most; when it leaves, the thread ends and later connections are
        // not served.
        while (!stop_ && fd < 0) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                fd = ::accept(listener_, nullptr, nullptr);
        }
        if (fd < 0)
            return;
        ::send(fd, messages_.data(), messages_.size(), MSG_NOSIGNAL);
        while (!stop_) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 20) <= 0)
                continue;
            unsigned char word[4];
            // Acknowledgements are counted in whole four-byte words, whatever they contain.
            // MSG_WAITALL keeps a word that arrives in pieces from being counted twice, and a
            // short read ends the session.
            if (::recv(fd, word, 4, MSG_WAITALL) != 4)
                break;
            ++acks_;
        }
        ::close(fd);
    }

    std::string messages_;
    int listener_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    // Atomic because the test's thread reads it while serve() counts.
    std::atomic<int> acks_{0};
    std::thread thread_;
};
