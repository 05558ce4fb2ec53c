/*
 * Closes the old port before switching; the newly chosen one stays active even when opening fails.
 */
#include "platform/AnySerialPort.h"

namespace q7 {

int AnySerialPort::Open(const std::string& name, std::string& errorText) {
    m_active->Close();
    if (SchemeOf(name) == PortScheme::Local)
        m_active = &m_local;
    else
        m_active = &m_network;
    return m_active->Open(name, errorText);
}

} // namespace q7
