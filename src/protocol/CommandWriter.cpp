/*
 * Turns a list of values into the bytes of one command. EncodeCommand puts down the opcode and any
 * sub-opcode, then hands a Writer to VisitFields, which walks the description; each Field call
 * takes the next value and appends it to the same output buffer. Values are matched to fields
 * purely by position, so their order must be that of the description on the device class.
 */
#include "protocol/CommandWriter.h"

#include "protocol/Encoders.h"

namespace q7 {
namespace {

class Writer : public FieldVisitor {
  public:
    Writer(CommandBytes& out, int deviceClass, std::span<const FieldValue> values)
        : m_out(out), m_class(deviceClass), m_values(values) {}

    // The number written goes back to the walk, which needs it where the field is a count; texts,
    // blobs and a missing value give 0.
    std::uint64_t Field(FieldKind kind, std::string_view, std::uint64_t) override {
        if (m_next >= m_values.size())
            return 0;
        const FieldValue& value = m_values[m_next++];
        const long n = value.number;
        switch (kind) {
        case FieldKind::Byte:
        case FieldKind::Char:
            Put(EncodeByte(n));
            break;
        case FieldKind::Word:
        case FieldKind::Color:
            Put(EncodeWord(n));
            break;
        case FieldKind::X:
            Put(EncodeX(n, m_class));
            break;
        case FieldKind::Y:
            Put(EncodeY(n, m_class));
            break;
        case FieldKind::Long:
        case FieldKind::Target:
            for (int shift = 24; shift >= 0; shift -= 8)
                m_out.push_back(static_cast<Byte>((static_cast<unsigned long>(n) >> shift) & 0xFF));
            break;
        case FieldKind::Sector:
            // Only the low 24 bits go out, high byte first: 0x123456 becomes 12 34 56, and bits
            // above them are dropped.
            for (int shift = 16; shift >= 0; shift -= 8)
                m_out.push_back(static_cast<Byte>((static_cast<unsigned long>(n) >> shift) & 0xFF));
            break;
        case FieldKind::Text:
            m_out.insert(m_out.end(), value.text.begin(), value.text.end());
            m_out.push_back(0x00);
            return 0;
        case FieldKind::Blob:
            m_out.insert(m_out.end(), value.bytes.begin(), value.bytes.end());
            return 0;
        }
        return static_cast<std::uint64_t>(n);
    }
    // Turns true as soon as the last value is taken, not one Field call later.
    bool Stopped() const override { return m_next >= m_values.size(); }

  private:
    void Put(const ByteString& part) { m_out.insert(m_out.end(), part.begin(), part.end()); }

    CommandBytes& m_out;
    int m_class;
    std::span<const FieldValue> m_values;
    std::size_t m_next = 0;
};

} // namespace

CommandBytes EncodeCommand(const OpcodeKey& key, int deviceClass,
                           std::span<const FieldValue> values) {
    CommandBytes bytes{key.opcode};
    if (key.sub)
        bytes.push_back(*key.sub);
    if (const CommandDescription* d = FindDescription(key)) {
        Writer writer(bytes, deviceClass, values);
        VisitFields(*d, deviceClass, writer);
    }
    return bytes;
}

} // namespace q7
