/*
 * Turns touch and joystick events into the replies of the commands that ask for them. Begin either
 * answers at once or leaves a single wait in m_wait; Touch and Joystick compare each event with
 * that wait and put a matching reply in m_ready; Held hands the reply out and ends the wait. The
 * position, touch kind and held buttons are recorded even when nothing waits, because some
 * commands report them immediately.
 */
#include "PanelInput.h"

namespace q7emu {

namespace {

constexpr Byte kAck = 0x06;
constexpr Byte kNak = 0x15;

// The button a mode of "J" and "j" waits to be released (1 up ... 5 fire).
Byte ButtonOfMode(int mode) {
    switch (mode) {
    case 1:
        return kJoystickUp;
    case 2:
        return kJoystickLeft;
    case 3:
        return kJoystickDown;
    case 4:
        return kJoystickRight;
    case 5:
        return kJoystickFire;
    default:
        return 0;
    }
}

// High byte first: 0x01 0xF4 gives 500. A command too short to hold the word gives 0.
int Word(std::span<const Byte> command, std::size_t at) {
    return command.size() >= at + 2 ? (command[at] << 8) | command[at + 1] : 0;
}

} // namespace

ByteString PanelInput::TouchReply(int x, int y) const {
    return {static_cast<Byte>(x >> 8), static_cast<Byte>(x), static_cast<Byte>(y >> 8),
            static_cast<Byte>(y)};
}

void PanelInput::Touch(TouchKind kind, int x, int y) {
    m_lastKind = kind;
    m_x = x;
    m_y = y;
    // The first matching event settles the reply; later ones do not replace it before Held
    // collects it.
    if (!m_wait || m_ready)
        return;
    if (m_wait->opcode == 'o') {
        const int mode = m_wait->mode;
        // Wait modes 1 to 3 equal the TouchKind values, so the two compare directly.
        if (mode == 0 || mode == static_cast<int>(kind))
            m_ready = TouchReply(x, y);
    } else if (m_wait->opcode == 'w' && kind == TouchKind::Press) {
        m_ready = ByteString{kAck};
    }
}

void PanelInput::Joystick(Byte button, bool pressed) {
    m_held = static_cast<Byte>(pressed ? (m_held | button) : (m_held & ~button));
    if (!m_wait || m_ready || (m_wait->opcode != 'J' && m_wait->opcode != 'j'))
        return;
    const int mode = m_wait->mode;
    // NOLINTNEXTLINE(bugprone-branch-clone): each wait mode keeps its own branch
    if (mode == 0 && pressed) {
        m_ready = ByteString{button};
    } else if (mode == 15) {
        // A release counts only after a press seen during this wait, so letting go of a button
        // held from before does not answer.
        if (pressed)
            m_wait->pressed = true;
        else if (m_wait->pressed)
            m_ready = ByteString{button};
    } else if (!pressed && ButtonOfMode(mode) == button) {
        m_ready = ByteString{button};
    }
}

PanelInput::Start PanelInput::Begin(std::span<const Byte> command) {
    Start start;
    // A new command drops the previous wait and any reply not yet collected, so an old event
    // cannot answer it.
    m_wait.reset();
    m_ready.reset();
    if (command.empty())
        return start;
    const Byte opcode = command[0];
    const int mode = command.size() > 1 ? command[1] & 0x0F : 0;
    switch (opcode) {
    case 'o':
        start.handled = true;
        if (mode == 4)
            start.reply = ByteString{0x00, static_cast<Byte>(m_lastKind), 0x00, 0x00};
        else if (mode >= 5)
            start.reply = TouchReply(m_x, m_y);
        else
            m_wait = Wait{opcode, mode, false};
        break;
    case 'w':
        start.handled = true;
        m_wait = Wait{opcode, 0, false};
        start.holdMs = Word(command, 1);
        break;
    case 'J':
    case 'j':
        start.handled = true;
        // A mode that names no button, such as 8, gets the held bits at once: up and fire together
        // give 0x11.
        if (mode == 0 || mode == 15 || ButtonOfMode(mode) != 0) {
            m_wait = Wait{opcode, mode, false};
            if (opcode == 'j')
                start.holdMs = Word(command, 2);
        } else {
            start.reply = ByteString{m_held};
        }
        break;
    default:
        break;
    }
    return start;
}

std::optional<ByteString> PanelInput::Held(bool timedOut) {
    if (!m_wait)
        return std::nullopt;
    std::optional<ByteString> reply = std::move(m_ready);
    // Moving from an optional leaves it engaged, hence the explicit reset.
    m_ready.reset();
    if (!reply && timedOut)
        reply = ByteString{m_wait->opcode == 'w' ? kNak : Byte{0x00}};
    if (reply)
        m_wait.reset();
    return reply;
}

} // namespace q7emu
