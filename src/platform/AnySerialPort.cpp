/*
 * Closes the port in use, then switches to the kind the name calls for.
 */
#include "platform/AnySerialPort.h"

namespace q7 {

Status AnySerialPort::Open(const std::string& name) {
    m_active->Close();
    if (SchemeOf(name) == PortScheme::Local)
        m_active = &m_local;
    else
        m_active = &m_network;
    return m_active->Open(name);
}

} // namespace q7
