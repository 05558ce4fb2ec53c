/*
 * Turns script bytes into lines of address, command text and hex comment. ListScript first cuts
 * the bytes into commands with CommandLength, then collects as labels the goto targets that fall
 * on a command's start, then prints the commands. For the printing, VisitLayout leads a
 * FieldReader through a command's fields, and the resulting text is used only when the reader
 * consumed the command exactly. Bytes from the first failed cut onward are listed raw, with the
 * reason in listing.problem.
 */
#include "script/ScriptListing.h"

#include "protocol/CommandLength.h"
#include "protocol/OpcodeTable.h"
#include "script/CommandLayout.h"
#include "script/ScriptText.h"

#include <cstdio>
#include <set>

namespace q7 {
namespace {

// Raw bytes per "bytes" line.
constexpr std::size_t kRawPerLine = 16;
// The command column is padded to this width before the comment.
constexpr std::size_t kCommentColumn = 44;
// As the log line: the hex of a long command is cut here.
constexpr std::size_t kHexLimit = 200;

// The number is right-aligned to 6 characters and two blanks follow, so 120 gives three blanks,
// "120" and two blanks. A longer address widens the column instead of being cut. The buffer holds
// even a 64-bit long: 20 characters with the sign, two blanks and the terminator.
std::string AddressColumn(long address) {
    char text[24];
    std::snprintf(text, sizeof text, "%6ld  ", address);
    return text;
}

// The limit counts hex characters, not bytes. This form goes into comments only, so the cut loses
// nothing that has to assemble; RawLine writes its hex in full.
std::string ShortHex(std::span<const Byte> bytes) {
    std::string hex = HexOfBytes(bytes);
    if (hex.size() > kHexLimit) {
        hex.resize(kHexLimit);
        hex += "...";
    }
    return hex;
}

// code arrives with its address column, so those 8 or more characters count towards the width.
// Code that reaches the width still gets one blank before the semicolon.
std::string WithComment(std::string code, std::string_view comment) {
    if (code.size() < kCommentColumn)
        code.resize(kCommentColumn, ' ');
    else
        code += ' ';
    code += "; ";
    code += comment;
    return code;
}

std::string RawLine(std::span<const Byte> bytes) {
    return "bytes " + HexOfBytes(bytes);
}

// The first byte is the highest: 01 2C gives 1 * 256 + 44 = 300. More than 8 bytes would push the
// first ones out of the value.
std::uint64_t BigEndian(std::span<const Byte> bytes) {
    std::uint64_t value = 0;
    for (Byte b : bytes)
        value = value << 8 | b;
    return value;
}

// Reads each field from the command's bytes and writes it as name=value.
class FieldReader : public FieldVisitor {
  public:
    // start is the offset behind the opcode key. The command's bytes and the label set are
    // referred to, not copied, so both must outlive the reader.
    FieldReader(std::span<const Byte> command, std::size_t start, int deviceClass,
                const std::set<long>& labels)
        : m_bytes(command), m_at(start), m_class(deviceClass), m_labels(labels) {}

    // Returns the field's number, or 0 for text and blobs. A field that does not fit stops the
    // reader before m_at or the text changes, and later calls then add nothing.
    std::uint64_t Field(FieldKind kind, std::string_view name, std::uint64_t blobBytes) override {
        if (m_stopped)
            return 0;
        std::size_t width = FieldBytes(kind, m_class);
        if (kind == FieldKind::Text) {
            width = 0;
            // Text has no stored length, so its end is searched for: 41 42 00 is 3 bytes wide.
            // Running out of bytes before a 0x00 stops the reader.
            while (m_at + width < m_bytes.size() && m_bytes[m_at + width] != 0x00)
                ++width;
            if (m_at + width >= m_bytes.size())
                return Stop();
            ++width; // the 0x00
        } else if (kind == FieldKind::Blob) {
            // Compared with what is left, in 64 bits, before narrowing: adding blobBytes to m_at
            // could wrap, and the cast below could drop high bits.
            if (blobBytes > m_bytes.size() - m_at)
                return Stop();
            width = static_cast<std::size_t>(blobBytes);
        }
        if (width > m_bytes.size() - m_at)
            return Stop();
        const std::span<const Byte> field = m_bytes.subspan(m_at, width);
        m_at += width;
        const std::uint64_t value =
            kind == FieldKind::Text || kind == FieldKind::Blob ? 0 : BigEndian(field);
        m_text += ' ';
        m_text += name;
        m_text += '=';
        switch (kind) {
        case FieldKind::Char:
            m_text += CharLiteral(field[0]);
            break;
        case FieldKind::Color:
            m_text += ColorLiteral(static_cast<Rgb565>(value));
            break;
        case FieldKind::Target:
            // A target without a label stays a plain number, since no label line would exist for
            // its name.
            if (m_labels.count(static_cast<long>(value)))
                m_text += LabelName(static_cast<long>(value));
            else
                m_text += std::to_string(value);
            break;
        case FieldKind::Text:
            m_text += TextLiteral(field.first(field.size() - 1));
            break;
        case FieldKind::Blob:
            m_text += BlobLiteral(field);
            break;
        default:
            m_text += std::to_string(value);
            break;
        }
        return value;
    }
    bool Stopped() const override { return m_stopped; }

    const std::string& Text() const { return m_text; }
    std::size_t End() const { return m_at; }

  private:
    std::uint64_t Stop() {
        m_stopped = true;
        return 0;
    }

    std::span<const Byte> m_bytes;
    std::size_t m_at;
    int m_class;
    const std::set<long>& m_labels;
    std::string m_text;
    bool m_stopped = false;
};

struct Cut {
    long address;
    std::size_t length;
};

// The goto target of a measured command, if it has one.
std::optional<long> TargetOf(std::span<const Byte> command) {
    // Needs a non-empty command. The 4 address bytes follow the opcode directly in 0x0A and 0x0B,
    // and start at offset 4 in 0x0E: 0B 00 00 01 2C gives target 300.
    std::size_t at = 0;
    if (command[0] == 0x0A || command[0] == 0x0B)
        at = 1;
    else if (command[0] == 0x0E)
        at = 4;
    else
        return std::nullopt;
    if (command.size() < at + 4)
        return std::nullopt;
    return static_cast<long>(BigEndian(command.subspan(at, 4)));
}

} // namespace

ScriptListing ListScript(std::span<const Byte> script, int deviceClass, std::size_t maxLines) {
    ScriptListing listing;
    listing.lines.push_back(
        {-1,
         "; Q7 Trellon script, " + std::to_string(script.size()) + " bytes; addresses in decimal",
         false});
    // Makes the text assemble with the class its lengths were measured with, whatever class
    // AssembleScript is passed.
    listing.lines.push_back({-1, ".class " + std::to_string(deviceClass), false});

    // Where each command starts and ends, as a run cuts them.
    std::vector<Cut> cuts;
    std::size_t at = 0;
    while (at < script.size()) {
        const auto rest = script.subspan(at);
        const CommandLengthResult measured = CommandLength(rest, deviceClass, LengthRules::AsSent);
        if (measured.kind == CommandLengthResult::Kind::Ok) {
            cuts.push_back({static_cast<long>(at), measured.length});
            at += measured.length;
            continue;
        }
        const auto key = KeyOf(rest);
        const std::string name = key ? Mnemonic(*key) : "@";
        if (measured.kind == CommandLengthResult::Kind::Unhandled)
            listing.problem = "no length rule for " + name + " at address " + std::to_string(at) +
                              " (a run stops there)";
        else
            listing.problem = "the script ends inside the " + name + " command at address " +
                              std::to_string(at) + " (a run stops there)";
        // Without a length the next command's start is unknown, so cutting ends here and at keeps
        // the address of the failing command.
        break;
    }

    // Labels need a pass of their own, because a goto may point forward to a command not yet
    // printed. With commands at 0 and 5, a goto to 5 gets a label, while one to 3, inside the
    // first command, does not.
    std::set<long> starts;
    for (const Cut& cut : cuts)
        starts.insert(cut.address);
    std::set<long> labels;
    for (const Cut& cut : cuts) {
        const auto target =
            TargetOf(script.subspan(static_cast<std::size_t>(cut.address), cut.length));
        if (target && starts.count(*target))
            labels.insert(*target);
    }

    for (const Cut& cut : cuts) {
        // Tested once per command, which may add a label line as well as its own, so the listing
        // can end slightly above maxLines. The loop goes on past the limit to count what was left
        // out.
        if (listing.lines.size() >= maxLines) {
            ++listing.omitted;
            continue;
        }
        const auto command = script.subspan(static_cast<std::size_t>(cut.address), cut.length);
        if (labels.count(cut.address))
            listing.lines.push_back({-1, LabelName(cut.address) + ":", false});
        const OpcodeEntry entry = LookupOpcode(command);
        const std::string comment = std::string(entry.name) + ": " + ShortHex(command);
        const auto key = KeyOf(command);
        std::string code;
        bool raw = true;
        if (key && HasLayout(*key, deviceClass)) {
            FieldReader reader(command, key->Size(), deviceClass, labels);
            const std::string problem = VisitLayout(*key, deviceClass, reader);
            // The layout and the length rule must agree on every byte; where they do not,
            // the bytes are shown as they are, which still assembles back to them.
            if (problem.empty() && !reader.Stopped() && reader.End() == command.size()) {
                code = Mnemonic(*key) + reader.Text();
                raw = false;
            }
        }
        if (raw)
            code = RawLine(command);
        listing.lines.push_back(
            {cut.address, WithComment(AddressColumn(cut.address) + code, comment), raw});
    }

    // True only when the cutting loop stopped early. The rest goes out in rows of 16 bytes with a
    // shorter last one: 40 bytes give 16, 16 and 8.
    if (at < script.size()) {
        listing.lines.push_back({-1, "; " + listing.problem + "; the rest is raw bytes", false});
        for (std::size_t from = at; from < script.size(); from += kRawPerLine) {
            if (listing.lines.size() >= maxLines) {
                ++listing.omitted;
                continue;
            }
            const std::size_t count = std::min(kRawPerLine, script.size() - from);
            listing.lines.push_back(
                {static_cast<long>(from),
                 AddressColumn(static_cast<long>(from)) + RawLine(script.subspan(from, count)),
                 true});
        }
    }
    return listing;
}

// The count in omitted does not appear in the text.
std::string ListingText(const ScriptListing& listing) {
    std::string text;
    for (const ListingLine& line : listing.lines) {
        text += line.text;
        text += '\n';
    }
    return text;
}

} // namespace q7
