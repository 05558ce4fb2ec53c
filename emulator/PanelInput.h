#pragma once
// The module's touch screen and joystick when someone works them (the --show window):
// the touch and joystick commands are answered from that input, and those that wait
// for a touch or a button hold their reply until it comes. Without it the module
// answers at once, as an untouched panel.
//
// Replies (the module's own choice where the tool only passes them on):
//   "o" mode 0-3 (wait for any touch, a press, a release, a move) and 5 (coordinates
//     now): x word, y word of the touch, panel coordinates in the current orientation;
//     mode 4 (status now): the last touch's kind as a word (0 none, 1 press, 2 release,
//     3 move), then a zero word.
//   "w" (wait up to a time word of ms): 0x06 on a press, 0x15 when the time ran out.
//   "J" mode 8 (now): the buttons held, a bit each; 0 (wait for a press), 1-5 (wait
//     until up, left, down, right, fire is released) and 15 (a press and its release):
//     the bit of that button. "j": the same waits, up to its time word; 0x00 when the
//     time ran out.

#include "link/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>

namespace q7emu {

using q7::Byte;
using q7::ByteString;

inline constexpr Byte kJoystickUp = 0x01;
inline constexpr Byte kJoystickLeft = 0x02;
inline constexpr Byte kJoystickDown = 0x04;
inline constexpr Byte kJoystickRight = 0x08;
inline constexpr Byte kJoystickFire = 0x10;

enum class TouchKind : Byte { None = 0, Press = 1, Release = 2, Move = 3 };

class PanelInput {
  public:
    void Touch(TouchKind kind, int x, int y);
    void Joystick(Byte button, bool pressed);
    Byte JoystickState() const { return m_held; }
    // Where the last touch was.
    int TouchX() const { return m_x; }
    int TouchY() const { return m_y; }

    // A command this input answers: the reply now, or none while it waits (holdMs
    // then says for how long at most; -1 for as long as it takes).
    struct Start {
        bool handled = false; // false: not a touch or joystick command
        std::optional<ByteString> reply;
        int holdMs = -1;
    };
    Start Begin(std::span<const Byte> command);
    // The reply of the waiting command once its input came, or its time-out reply.
    std::optional<ByteString> Held(bool timedOut);
    bool Waiting() const { return m_wait.has_value(); }
    // A new command: the module gave up waiting.
    void Cancel() { m_wait.reset(); }

  private:
    struct Wait {
        Byte opcode = 0;
        int mode = 0;
        bool pressed = false; // mode 15: the press has come, its release is awaited
    };
    ByteString TouchReply(int x, int y) const;

    std::optional<Wait> m_wait;
    std::optional<ByteString> m_ready;
    TouchKind m_lastKind = TouchKind::None;
    int m_x = 0;
    int m_y = 0;
    Byte m_held = 0;
};

} // namespace q7emu
