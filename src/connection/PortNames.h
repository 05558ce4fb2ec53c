#pragma once
// Stable names of serial devices: the links a system keeps in a by-id folder
// ("/dev/serial/by-id/usb-Maker_Module_1234-if00-port0" -> "../../ttyUSB0"), so the
// port list can show which module a device path is and a returning module is known
// again whatever device path it gets.

#include <map>
#include <string>

namespace q7 {

inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// Device path (as the links resolve, "/dev/ttyUSB0") to the full path of its by-id
// link. Empty when the folder is missing or unreadable; a dangling link is left out.
std::map<std::string, std::string> ReadByIdLinks(const std::string& folder);

// The by-id link that names `port`: the port itself when it is one of the folder's
// links, else the link that resolves to it; empty when there is none.
std::string ByIdNameOf(const std::string& port, const std::string& folder);

// The port list's text for a device: "/dev/ttyUSB0  (usb-Maker_Module_1234-if00-port0)"
// with the link's file name, or the device path alone.
std::string PortListText(const std::string& device, const std::string& byIdLink);

} // namespace q7
