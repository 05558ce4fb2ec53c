/*
 * Builds the byte strings of the touch, joystick, sound, bus and pointer commands. The plain
 * builders append encoded fields behind an opcode; those with coordinates take the device class
 * and have a CheckFields to run first. BuildTune does more: it parses text, can refuse, and
 * computes the time-out that goes with its bytes. Nothing is sent or kept here, so no call depends
 * on an earlier one.
 */
#include "commands/PeripheralCommands.h"

#include "commands/Getvals.h"
#include "link/Coordinates.h"

namespace q7 {
namespace {

// Packs two numbers into one: the mode in the low four bits, the variable above them. Mode 5 with
// variable 3 gives 5 + 48 = 53, or 0x35. The mode must stay below 16, or it would change the
// variable.
int WithVariable(int mode, bool toVariable, int variable) {
    return toVariable ? mode + 16 * variable : mode;
}

} // namespace

CommandBytes BuildGetTouch(int modeIndex) {
    CommandBytes c{'o'};
    Append(c, EncodeByte(modeIndex));
    return c;
}

CommandBytes BuildDetectRegion(const DetectRegionPanel& p, int deviceClass) {
    CommandBytes c{'u'};
    Append(c, EncodeX(p.x1, deviceClass));
    Append(c, EncodeY(p.y1, deviceClass));
    Append(c, EncodeX(p.x2, deviceClass));
    Append(c, EncodeY(p.y2, deviceClass));
    return c;
}

std::optional<std::string> CheckFields(const DetectRegionPanel& p, int deviceClass) {
    return CoordinateRefusal({{"Start x", p.x1, Axis::X},
                              {"Start y", p.y1, Axis::Y},
                              {"End x", p.x2, Axis::X},
                              {"End y", p.y2, Axis::Y}},
                             deviceClass);
}

CommandBytes BuildWaitTouch(int timeMs) {
    CommandBytes c{'w'};
    Append(c, EncodeWord(timeMs));
    return c;
}

int JoystickModeValue(int entryIndex) {
    // Maps the panel's entry to the value sent. The first six match their index, but entry 6 sends
    // 8 and entry 7 sends 15, the largest mode WithVariable has room for.
    static constexpr std::array<int, 8> kValues{0, 1, 2, 3, 4, 5, 8, 15};
    if (entryIndex < 0 || entryIndex >= static_cast<int>(kValues.size()))
        return 0;
    return kValues[static_cast<std::size_t>(entryIndex)];
}

CommandBytes BuildGetJoystick(const GetJoystickPanel& p) {
    CommandBytes c{'J'};
    Append(c, EncodeByte(
                  WithVariable(JoystickModeValue(p.modeIndex), p.resultToVariable, p.variable)));
    return c;
}

CommandBytes BuildWaitJoystick(const WaitJoystickPanel& p) {
    CommandBytes c{'j'};
    // Unlike in BuildGetJoystick, the index itself is the mode, with no table between.
    Append(c, EncodeByte(WithVariable(p.waitIndex, p.resultToVariable, p.variable)));
    Append(c, EncodeWord(p.timeMs));
    return c;
}

CommandBytes BuildNote(const NotePanel& p) {
    CommandBytes c{'N'};
    Append(c, EncodeWord(p.note));
    Append(c, EncodeWord(p.durationMs));
    return c;
}

std::string TooManyPairsMessage(std::size_t pairs) {
    return "A tune holds at most " + std::to_string(kTuneMaxPairs) +
           " Note / Duration Pairs; this one has " + std::to_string(pairs);
}

BuiltCommand BuildTune(std::string_view text) {
    BuiltCommand built;
    const GetvalsResult parsed = getvals(text);
    if (parsed.message)
        built.messages.push_back(*parsed.message);
    const auto& values = parsed.values;
    // Notes and durations alternate, so an odd count means one has no partner, and nothing is
    // built.
    if (values.size() % 2 != 0) {
        built.messages.emplace_back(kOddTuneMessage);
        return built;
    }
    const std::size_t pairs = values.size() / 2;
    // A count byte that wrapped would let the module read the surplus pairs as commands.
    if (pairs > static_cast<std::size_t>(kTuneMaxPairs)) {
        built.messages.push_back(TooManyPairsMessage(pairs));
        return built;
    }
    built.bytes = {'n'};
    Append(built.bytes, EncodeByte(static_cast<long>(pairs)));
    long totalMs = 0;
    for (std::size_t i = 0; i < values.size(); i += 2) {
        const ByteString note = EncodeWord(values[i]);
        const ByteString duration = EncodeWord(values[i + 1]);
        Append(built.bytes, note);
        Append(built.bytes, duration);
        // The module plays the duration it receives, so the wait follows the sent word.
        totalMs += duration[0] * 256L + duration[1];
    }
    // For "440 500 880 250" the durations add up to 750, and with 100 ms on top the time-out is
    // 850.
    built.timeoutOverrideMs = static_cast<int>(totalMs + 100);
    return built;
}

CommandBytes BuildSetVolume(int value) {
    CommandBytes c{'v'};
    Append(c, EncodeByte(value));
    return c;
}

// Shares opcode 'v' with BuildSetVolume, so a step is told from a level by the value of the byte
// alone: 0xFF passed there gives the same bytes as Unmute.
CommandBytes BuildVolumeStep(VolumeStep step) {
    switch (step) {
    case VolumeStep::Mute:
        return {'v', 0x00};
    case VolumeStep::Unmute:
        return {'v', 0xFF};
    case VolumeStep::Up:
        return {'v', 0xFD};
    case VolumeStep::Down:
        return {'v', 0x02};
    case VolumeStep::Up8:
        return {'v', 0xFE};
    case VolumeStep::Down8:
        return {'v', 0x01};
    }
    // Only a value outside the enumerators gets here; it sends what Mute sends.
    return {'v', 0x00};
}

CommandBytes BuildPlayWav(const PlayWavPanel& p) {
    CommandBytes c{'@', 'l'};
    Append(c, EncodeByte(p.option));
    AppendText(c, p.fileName);
    return c;
}

CommandBytes BuildReadBus() {
    return {'a'};
}

CommandBytes BuildReadPin(int pin) {
    CommandBytes c{'i'};
    Append(c, EncodeByte(pin));
    return c;
}

// bits[0] is the highest bit, so the array reads left to right like the written binary number:
// entries 0 and 7 alone give 0x80 | 0x01 = 129.
int BusByte(const std::array<bool, 8>& bits) {
    int value = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i])
            value |= 0x80 >> i;
    }
    return value;
}

CommandBytes BuildWriteBus(int busByte) {
    CommandBytes c{'W'};
    Append(c, EncodeByte(busByte));
    return c;
}

CommandBytes BuildWritePin(int pin, int value) {
    CommandBytes c{'y'};
    Append(c, EncodeByte(pin));
    Append(c, EncodeByte(value));
    return c;
}

CommandBytes BuildPointerAppearance(const PointerAppearancePanel& p) {
    CommandBytes c{'$', 'P'};
    Append(c, EncodeByte(p.mode));
    Append(c, EncodeByte(p.appearance));
    Append(c, EncodeByte(p.size));
    Append(c, EncodeWord(ColorToRgb565(p.color)));
    return c;
}

CommandBytes BuildMovePointer(const MovePointerPanel& p, int deviceClass) {
    CommandBytes c{'$', 'M'};
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
    return c;
}

std::optional<std::string> CheckFields(const MovePointerPanel& p, int deviceClass) {
    return CoordinateRefusal({{"x", p.x, Axis::X}, {"y", p.y, Axis::Y}}, deviceClass);
}

CommandBytes BuildPointerCoordinates() {
    return {'$', 'C'};
}

// Sends the '$' alone, without the second letter that the pointer, scroll and sync commands put
// behind it.
CommandBytes BuildBareDollar() {
    return {'$'};
}

CommandBytes BuildVsyncLock() {
    return {'$', 'V'};
}

} // namespace q7
