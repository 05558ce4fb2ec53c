#pragma once
// The faults while the emulator runs: the line faults (silent, nak, garbage, drop,
// delay) and every --fault WHAT=ARG, switched on and off by the control socket. The
// command line gives the first state.

#include "ModuleModel.h"
#include "link/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace q7emu {

class FaultSwitch {
  public:
    // faults as parsed from the command line, texts its --fault arguments in order.
    FaultSwitch(const Faults& faults, std::vector<std::string> texts, int replyDelayMs);

    // name: "silent", "nak", "garbage", "drop" (value: commands still answered, 0 by
    // default), "delay" (value: ms before each reply) or a --fault WHAT with value its
    // ARG. Switching a fault on again gives it the new value (the sector faults add a
    // sector instead); switching one off with a value ends only that one, without a value
    // every one of that name. commandsSoFar is the model's count, from which
    // "drop" counts on. Nothing changes on failure.
    q7::Status Set(std::string_view name, std::string_view value, bool on, long commandsSoFar);

    const Faults& Current() const { return m_current; }
    int ReplyDelayMs() const { return m_replyDelayMs; }

  private:
    void Rebuild();

    Faults m_line; // the line faults alone
    std::vector<std::string> m_texts;
    int m_replyDelayMs = 0;
    Faults m_current;
};

} // namespace q7emu
