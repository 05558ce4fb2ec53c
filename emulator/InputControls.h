#pragma once
// The panel's input as the --show window's controls. Apart from PanelWindow.h: the
// window's module must not carry calls into the emulator's own code.

#include "PanelInput.h"
#include "PanelWindow.h"

namespace q7emu {

class InputControls : public PanelControls {
  public:
    explicit InputControls(PanelInput& input) : m_input(input) {}
    void Touch(TouchKind kind, int x, int y) override { m_input.Touch(kind, x, y); }
    void Joystick(Byte button, bool pressed) override { m_input.Joystick(button, pressed); }

  private:
    PanelInput& m_input;
};

} // namespace q7emu
