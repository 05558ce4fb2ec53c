#pragma once
// The runner's serial and network ports are still Qt's (platform/AnySerialPort.h), and
// Qt's ports want an application object and a pass of its event loop now and then (it
// moves input into a port's buffer and notices a full one). This is the only Qt the
// runner holds itself; it goes when the ports are our own.

#include "link/Services.h"

#include <memory>

class QCoreApplication;

class QtPorts : public q7::EventPump {
  public:
    QtPorts();
    ~QtPorts() override;
    QtPorts(const QtPorts&) = delete;
    QtPorts& operator=(const QtPorts&) = delete;

    void ProcessEvents() override;

  private:
    std::unique_ptr<QCoreApplication> m_app;
};
