/*
 * Builds the commands for touch, joystick, sound, I/O pins and the floating pointer. Commands with
 * fields go through EncodeCommand, while those with fixed bytes are written out directly. Only the
 * touch region and the pointer move depend on the device class, so only they have a CheckFields to
 * run beforehand. A tune is the one command parsed from text, and it also sets its own time-out.
 */
#include "commands/PeripheralCommands.h"

#include "commands/Getvals.h"
#include "link/Coordinates.h"
#include "protocol/CommandWriter.h"

#include <vector>

namespace q7 {
namespace {

// Packs two numbers into one byte: mode 8 with variable 1 gives 24, or 0x18. Both must stay within
// 0 to 15, since a larger mode would spill into the variable's bits; 15 and 15 give 255.
int WithVariable(int mode, bool toVariable, int variable) {
    return toVariable ? mode + 16 * variable : mode;
}

} // namespace

CommandBytes BuildGetTouch(int modeIndex) {
    return EncodeCommand(PlainKey('o'), kAnyDeviceClass, {modeIndex});
}

CommandBytes BuildDetectRegion(const DetectRegionPanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('u'), deviceClass, {p.x1, p.y1, p.x2, p.y2});
}

std::optional<std::string> CheckFields(const DetectRegionPanel& p, int deviceClass) {
    return CoordinateRefusal({{"Start x", p.x1, Axis::X},
                              {"Start y", p.y1, Axis::Y},
                              {"End x", p.x2, Axis::X},
                              {"End y", p.y2, Axis::Y}},
                             deviceClass);
}

CommandBytes BuildWaitTouch(int timeMs) {
    return EncodeCommand(PlainKey('w'), kAnyDeviceClass, {timeMs});
}

// The entry index is not the mode from entry 6 on: 6 gives 8 and 7 gives 15. An index outside the
// list, such as -1, falls back to 0, the first entry.
int JoystickModeValue(int entryIndex) {
    static constexpr std::array<int, 8> kValues{0, 1, 2, 3, 4, 5, 8, 15};
    if (entryIndex < 0 || entryIndex >= static_cast<int>(kValues.size()))
        return 0;
    return kValues[static_cast<std::size_t>(entryIndex)];
}

CommandBytes BuildGetJoystick(const GetJoystickPanel& p) {
    return EncodeCommand(
        PlainKey('J'), kAnyDeviceClass,
        {WithVariable(JoystickModeValue(p.modeIndex), p.resultToVariable, p.variable)});
}

// The wait index needs no table here, as its six entries match modes 0 to 5.
CommandBytes BuildWaitJoystick(const WaitJoystickPanel& p) {
    return EncodeCommand(PlainKey('j'), kAnyDeviceClass,
                         {WithVariable(p.waitIndex, p.resultToVariable, p.variable), p.timeMs});
}

CommandBytes BuildNote(const NotePanel& p) {
    return EncodeCommand(PlainKey('N'), kAnyDeviceClass, {p.note, p.durationMs});
}

std::string TooManyPairsMessage(std::size_t pairs) {
    return "A tune holds at most " + std::to_string(kTuneMaxPairs) +
           " Note / Duration Pairs; this one has " + std::to_string(pairs);
}

// Parses the text, refuses an odd count or too many pairs, then sends the pair count followed by
// the pairs while adding up the playing time.
BuiltCommand BuildTune(std::string_view text) {
    BuiltCommand built;
    const GetvalsResult parsed = getvals(text);
    if (parsed.message)
        built.messages.push_back(*parsed.message);
    const auto& values = parsed.values;
    // An empty list passes as even, so an invalid token leads to a command with a count of 0 and a
    // time-out of 100 ms, with the message beside it.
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
    std::vector<FieldValue> fields{FieldValue(pairs)};
    long totalMs = 0;
    // The even count checked above is what makes values[i + 1] valid on the last step.
    for (std::size_t i = 0; i < values.size(); i += 2) {
        fields.insert(fields.end(), {values[i], values[i + 1]});
        // The module plays the duration it receives, so the wait follows the sent word.
        const ByteString duration = EncodeWord(values[i + 1]);
        // Rebuilds the word from its high and low byte: a typed 70000 goes out as 4464, and 4464
        // is what counts here.
        totalMs += duration[0] * 256L + duration[1];
    }
    built.bytes = EncodeCommand(PlainKey('n'), kAnyDeviceClass, fields);
    // The default tune has seven notes of 250 ms, so it waits 1850 ms. Even 255 pairs of 65535 ms
    // stay far below the limit of a 32-bit int.
    built.timeoutOverrideMs = static_cast<int>(totalMs + 100);
    return built;
}

CommandBytes BuildSetVolume(int value) {
    return EncodeCommand(PlainKey('v'), kAnyDeviceClass, {value});
}

// Shares the key "v" with BuildSetVolume. The step codes lie outside the 8 to 127 range of real
// volumes, which keeps the two uses apart.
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
    // Reached only by a value that is no enumerator; it sends the same bytes as Mute.
    return {'v', 0x00};
}

CommandBytes BuildPlayWav(const PlayWavPanel& p) {
    return EncodeCommand(CardKey('l'), kAnyDeviceClass, {p.option, p.fileName});
}

CommandBytes BuildReadBus() {
    return {'a'};
}

CommandBytes BuildReadPin(int pin) {
    return EncodeCommand(PlainKey('i'), kAnyDeviceClass, {pin});
}

// Shifts 0x80 right by the index, so ticking only the first and last box gives 0x81, or 129.
int BusByte(const std::array<bool, 8>& bits) {
    int value = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i])
            value |= 0x80 >> i;
    }
    return value;
}

CommandBytes BuildWriteBus(int busByte) {
    return EncodeCommand(PlainKey('W'), kAnyDeviceClass, {busByte});
}

CommandBytes BuildWritePin(int pin, int value) {
    return EncodeCommand(PlainKey('y'), kAnyDeviceClass, {pin, value});
}

// PointerKey sets this "P" apart from the plain "P" that puts a pixel.
CommandBytes BuildPointerAppearance(const PointerAppearancePanel& p) {
    return EncodeCommand(PointerKey('P'), kAnyDeviceClass,
                         {p.mode, p.appearance, p.size, ColorToRgb565(p.color)});
}

CommandBytes BuildMovePointer(const MovePointerPanel& p, int deviceClass) {
    return EncodeCommand(PointerKey('M'), deviceClass, {p.x, p.y});
}

std::optional<std::string> CheckFields(const MovePointerPanel& p, int deviceClass) {
    return CoordinateRefusal({{"x", p.x, Axis::X}, {"y", p.y, Axis::Y}}, deviceClass);
}

CommandBytes BuildPointerCoordinates() {
    return {'$', 'C'};
}

// Sends the lead byte of the pointer commands alone, with no letter behind it.
CommandBytes BuildBareDollar() {
    return {'$'};
}

CommandBytes BuildVsyncLock() {
    return {'$', 'V'};
}

} // namespace q7
