#pragma once
// Port names: a device path or name for a local port, or the address of a serial port
// shared over the network, "rfc2217://HOST:PORT" (the line settings travel with the
// data) or "tcp://HOST:PORT" (raw bytes to a bridge at a fixed speed). The scheme is
// compared without regard to case; an IPv6 host is written in brackets.

#include "link/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace q7 {

enum class PortScheme { Local, Rfc2217, Tcp };

struct NetworkAddress {
    PortScheme scheme = PortScheme::Rfc2217;
    std::string host; // without the brackets of an IPv6 address
    std::uint16_t port = 0;
};

// Local for anything without one of the two network prefixes.
PortScheme SchemeOf(std::string_view name);

// The host and port of a network name; the failure says which form was expected.
Result<NetworkAddress> ParseNetworkAddress(std::string_view name);

} // namespace q7
