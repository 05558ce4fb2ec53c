#pragma once
// Lets the user interface process its pending events between reads.

#include "link/Services.h"

namespace q7 {

class QtEventPump : public EventPump {
  public:
    void ProcessEvents() override;
};

} // namespace q7
