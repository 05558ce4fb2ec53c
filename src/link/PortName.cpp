/*
 * Tells local port names from network ones and splits the latter into scheme, host and port. The
 * prefix selects the scheme, the rest is cut at the colon before the port, and both halves must
 * pass a strict check before an address is returned.
 */
#include "link/PortName.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace q7 {

namespace {

constexpr std::string_view kRfc2217Prefix = "rfc2217://";
constexpr std::string_view kTcpPrefix = "tcp://";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The size test comes first because std::equal reads as many characters of text as the prefix
    // has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Letters, digits, '-', '.', '_' and (for IPv6) ':' and '%': nothing that could be
// read as a user, a path or a second address.
bool PlainHost(std::string_view host, bool bracketed) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [bracketed](char c) {
        // isalnum is undefined for negative values, which a plain char above 0x7F may have.
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_' ||
               (bracketed && (c == ':' || c == '%'));
    });
}

} // namespace

PortScheme SchemeOf(std::string_view name) {
    if (StartsWithNoCase(name, kRfc2217Prefix))
        return PortScheme::Rfc2217;
    if (StartsWithNoCase(name, kTcpPrefix))
        return PortScheme::Tcp;
    return PortScheme::Local;
}

Result<NetworkAddress> ParseNetworkAddress(std::string_view name) {
    NetworkAddress address;
    address.scheme = SchemeOf(name);
    std::string_view rest = name;
    if (address.scheme == PortScheme::Rfc2217)
        rest.remove_prefix(kRfc2217Prefix.size());
    else if (address.scheme == PortScheme::Tcp)
        rest.remove_prefix(kTcpPrefix.size());
    else
        return Fail("\"" + std::string(name) +
                    "\" is not a network port (rfc2217://HOST:PORT or tcp://HOST:PORT)");
    const auto bad = [&] {
        return Fail("\"" + std::string(name) + "\" is not of the form " +
                    (address.scheme == PortScheme::Rfc2217 ? "rfc2217" : "tcp") +
                    "://HOST:PORT (an IPv6 host in brackets, a port from 1 to 65535)");
    };

    std::string_view host;
    std::string_view port;
    bool bracketed = false;
    if (!rest.empty() && rest.front() == '[') {
        // In "[::1]:4000" the bracket closes at index 4, so the host is the 3 characters from
        // index 1 and the port starts at index 6. The size test must precede the look at the
        // character after the bracket.
        const auto close = rest.find(']');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return bad();
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
        bracketed = true;
    } else {
        // The last colon separates the port. An unbracketed "::1:4000" gives the host "::1", which
        // PlainHost then rejects for its colons.
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos)
            return bad();
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (!PlainHost(host, bracketed))
        return bad();
    unsigned value = 0;
    // from_chars stops at the first non-digit and reports overflow, so "80x" fails on the end
    // pointer and a number too large for unsigned on ec.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value == 0 ||
        value > 65535)
        return bad();
    address.host = std::string(host);
    address.port = static_cast<std::uint16_t>(value);
    return address;
}

} // namespace q7
