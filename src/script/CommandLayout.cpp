#include "script/CommandLayout.h"

#include "link/Bytes.h"

#include <cstdio>
#include <string>

namespace q7 {
namespace {

const CommandDescription* LaidOut(const OpcodeKey& key) {
    const CommandDescription* d = FindDescription(key);
    return d && d->hasLayout ? d : nullptr;
}

} // namespace

std::string Mnemonic(const OpcodeKey& key) {
    // Space is left out, so a mnemonic never contains a blank.
    auto printable = [](Byte b) { return b > 0x20 && b < 0x7F; };
    std::string text;
    if (printable(key.opcode) && (!key.sub || printable(*key.sub))) {
        text.push_back(static_cast<char>(key.opcode));
        if (key.sub)
            text.push_back(static_cast<char>(*key.sub));
        return text;
    }
    // Also reached when only the sub-opcode is unprintable; the text then shows the opcode alone,
    // so "@" with 0x01 gives "0x40".
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", key.opcode);
    return hex;
}

std::optional<OpcodeKey> ParseMnemonic(std::string_view text) {
    // The other forms have at most two characters, so a length of four cannot be confused with
    // them. "0x07" gives 0 * 16 + 7 = 7, and "0x43" names the same key as "C".
    if (text.size() == 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const int high = HexDigitValue(text[2]);
        const int low = HexDigitValue(text[3]);
        if (high < 0 || low < 0)
            return std::nullopt;
        return OpcodeKey{static_cast<Byte>(high * 16 + low), std::nullopt};
    }
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    OpcodeKey key{static_cast<Byte>(text[0]), std::nullopt};
    // A second character is accepted only after "@" or "$", and "@" alone is refused, as in KeyOf.
    // The sub-opcode itself is not checked, so "$x" returns a key for which HasLayout is false.
    if (text.size() == 2) {
        if (key.opcode != '@' && key.opcode != '$')
            return std::nullopt;
        key.sub = static_cast<Byte>(text[1]);
    } else if (key.opcode == '@') {
        return std::nullopt;
    }
    return key;
}

bool HasLayout(const OpcodeKey& key, int) {
    return LaidOut(key) != nullptr;
}

std::string VisitLayout(const OpcodeKey& key, int deviceClass, FieldVisitor& visitor) {
    const CommandDescription* d = LaidOut(key);
    if (!d)
        return "no layout for " + Mnemonic(key);
    return VisitFields(*d, deviceClass, visitor);
}

} // namespace q7
