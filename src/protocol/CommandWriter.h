#pragma once
// Writes a command from its description: the opcode bytes of the key, then one value for
// each field the description lays out on the device class, in order, each in the width
// its kind has there. Fields the class does not carry (the glyph group on classes without
// groups) take no value; a count field's value says how many repeats of its group follow.

#include "protocol/CommandDescription.h"
#include "protocol/WireBytes.h"

#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace q7 {

// A number for the fixed-width fields, a text for Text fields (the 0x00 is added), bytes
// for Blob fields (written as they are).
struct FieldValue {
    template <std::integral T> FieldValue(T value) : number(static_cast<long>(value)) {}
    FieldValue(std::string_view value) : text(value) {}
    FieldValue(const std::string& value) : text(value) {}
    FieldValue(const char* value) : text(value) {}
    FieldValue(std::span<const Byte> value) : bytes(value) {}
    FieldValue(const ByteString& value) : bytes(value) {}

    long number = 0;
    std::string_view text;
    std::span<const Byte> bytes;
};

// The key must name a description; values beyond the fields are ignored and fields
// beyond the values are left out, which the builders' tests would show.
CommandBytes EncodeCommand(const OpcodeKey& key, int deviceClass,
                           std::span<const FieldValue> values);
inline CommandBytes EncodeCommand(const OpcodeKey& key, int deviceClass,
                                  std::initializer_list<FieldValue> values) {
    return EncodeCommand(key, deviceClass,
                         std::span<const FieldValue>(values.begin(), values.size()));
}

// The device class for commands whose fields have the same width on every class.
inline constexpr int kAnyDeviceClass = 0;

} // namespace q7
