#pragma once
// The CAD-link tests' own pair of ports: two ports free on this machine,
// handed to both sides of the link through its port settings before any
// test of the program starts, so that an open vandrel, a second test run or
// a listener on the default ports changes nothing.

#include "core/LinkPorts.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace freelinkports {

// A loopback listener on a port the system chose; -1 when none could be had.
inline int bindFreePort(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

inline bool choose()
{
    std::uint16_t command = 0, import = 0;
    // Both held at once, so the two differ.
    const int first = bindFreePort(command);
    const int second = bindFreePort(import);
    if (first >= 0)
        ::close(first);
    if (second >= 0)
        ::close(second);
    if (first < 0 || second < 0)
        return false;
    ::setenv(kLinkCommandPortSetting, std::to_string(command).c_str(), 1);
    ::setenv(kLinkImportPortSetting, std::to_string(import).c_str(), 1);
    return true;
}

inline const bool chosen = choose();

}  // namespace freelinkports
