/*
 * Turns the CSD register of a memory card into readable lines. CsdLines sorts out refusals and
 * wrong lengths first, then pulls each field out with CsdBits and formats it, partly through the
 * access time, transfer rate and capacity functions. The version in the top two bits decides where
 * the size field lies, and both CsdLines and CsdCapacity depend on it. Separators come from the
 * NumberFormat passed in.
 */
#include "diagnostics/CsdRegister.h"

#include <array>

namespace q7 {
namespace {

// The locale's decimal separator and thousands separator, read off its own forms.
struct Separators {
    // These defaults stay when a probe below does not have the expected form.
    std::string decimal = ".";
    std::string group = ",";
};

Separators LocaleSeparators(NumberFormat& numbers) {
    Separators s;
    const std::string half = numbers.Fixed(0.5, 1);        // "0.5"
    const std::string thousand = numbers.Fixed(1000.0, 0); // "1,000"
    // Whatever stands between the 0 and the 5 is the separator, so one of several bytes survives
    // whole: "0,5" gives ",".
    if (half.size() >= 3 && half.front() == '0' && half.back() == '5')
        s.decimal = half.substr(1, half.size() - 2);
    // A locale without grouping writes "1000", which passes the test and yields an empty
    // separator.
    if (thousand.size() >= 4 && thousand.front() == '1' &&
        thousand.substr(thousand.size() - 3) == "000")
        s.group = thousand.substr(1, thousand.size() - 4);
    return s;
}

// "###,###,###,###,##0": grouped in threes.
std::string Grouped(std::uint64_t value, const std::string& separator) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 gets a separator before indexes 1 and 4, giving
        // 1,234,567. The test on i keeps one from leading the number.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// "0.0" of a number held in tenths.
std::string Tenths(std::uint64_t tenths, NumberFormat& numbers) {
    // Integer arithmetic avoids rounding: 250 becomes "25.0".
    return std::to_string(tenths / 10) + LocaleSeparators(numbers).decimal +
           std::to_string(tenths % 10);
}

// Factors of bits 6-3 in tenths; 0 stands for 9999.99, which is 10000.0 with one decimal.
constexpr std::array<std::uint64_t, 16> kFactorTenths = {100000, 10, 12, 13, 15, 20, 25, 30,
                                                         35,     40, 45, 50, 55, 60, 70, 80};

std::string FactorText(std::uint8_t field, std::uint64_t multiplier, const std::string& unit,
                       NumberFormat& numbers) {
    // Bits 6-3 pick the factor and the mask drops bit 7. For 0x32 that is index 6, or 25 tenths.
    // Index 0 ignores the multiplier, so it reads 10000.0 in front of any unit.
    const unsigned factor = (field >> 3) & 0x0F;
    const std::uint64_t tenths =
        factor == 0 ? kFactorTenths[0] : kFactorTenths[factor] * multiplier;
    return Tenths(tenths, numbers) + unit;
}

// Both tables have eight entries, one for each value of the three-bit fields that index them.
constexpr std::array<const char*, 8> kMinCurrent = {"0.5ma", "1ma",  "5ma",  "10ma",
                                                    "25ma",  "35ma", "60ma", "100ma"};
constexpr std::array<const char*, 8> kMaxCurrent = {"1ma",  "5ma",  "10ma", "25ma",
                                                    "35ma", "45ma", "80ma", "200ma"};

bool IsCsdRefusal(const ByteString& reply) {
    // No reply, a lone 0x15, or four bytes starting with 0x15 count as a refusal. Other wrong
    // lengths are left to CsdLines, which shows their bytes.
    return reply.empty() || (reply.size() == 1 && reply[0] == 0x15) ||
           (reply.size() == 4 && reply[0] == 0x15);
}

} // namespace

std::uint32_t CsdBits(const ByteString& csd, int high, int low) {
    std::uint32_t value = 0;
    for (int bit = high; bit >= low; --bit) {
        // Bit 127 is the top bit of byte 0 and bit 0 the lowest of byte 15. Bits 83 to 80 are thus
        // the low half of byte 5.
        const int index = 15 - bit / 8;
        const int shift = bit % 8;
        // Bytes beyond a short reply read as zero. The result holds 32 bits, so a wider range
        // would lose its upper part.
        const unsigned b = index >= 0 && static_cast<std::size_t>(index) < csd.size()
                               ? csd[static_cast<std::size_t>(index)]
                               : 0u;
        value = value << 1 | ((b >> shift) & 1u);
    }
    return value;
}

std::uint64_t CsdCapacity(const ByteString& csd) {
    if (CsdBits(csd, 127, 126) == 0) {
        const std::uint64_t cSize = CsdBits(csd, 73, 62);
        const unsigned mult = CsdBits(csd, 49, 47);
        const unsigned blockLength = CsdBits(csd, 83, 80);
        // With cSize 4095, mult 7 and blockLength 9 this is 4096 << 9 << 9 = 1,073,741,824 bytes.
        // The 64-bit type matters, since the largest fields reach 2^36.
        return (cSize + 1) << (mult + 2) << blockLength;
    }
    // Here the size counts units of 512 KiB: 15159 gives 15160 * 524288 = 7,948,206,080 bytes.
    return (std::uint64_t{CsdBits(csd, 69, 48)} + 1) * 524288u;
}

std::string AccessTimeText(std::uint8_t taac, NumberFormat& numbers) {
    struct Unit {
        const char* text;
        std::uint64_t multiplier;
    };
    static constexpr std::array<Unit, 8> kUnits = {{{"ns", 1},
                                                    {"ns", 10},
                                                    {"ns", 100},
                                                    {"us", 1},
                                                    {"us", 10},
                                                    {"us", 100},
                                                    {"ms", 1},
                                                    {"??", 1}}};
    // The low three bits select the unit, so the index fits the table. 0x0E picks "ms" with factor
    // 1.0 and reads "1.0ms".
    const Unit& unit = kUnits[taac & 0x07];
    return FactorText(taac, unit.multiplier, unit.text, numbers);
}

std::string TransferRateText(std::uint8_t tranSpeed, NumberFormat& numbers) {
    const unsigned u = tranSpeed & 0x07;
    switch (u) {
    case 0:
        return FactorText(tranSpeed, 100, "kbits/sec", numbers);
    case 1:
        return FactorText(tranSpeed, 1, "mbits/sec", numbers);
    case 2:
        return FactorText(tranSpeed, 10, "mbits/sec", numbers);
    case 3:
        return FactorText(tranSpeed, 100, "mbits/sec", numbers);
    default:
        // Unit codes 4 to 7 show the code itself, as in "?5/sec", with the factor unscaled.
        return FactorText(tranSpeed, 1, "?" + std::to_string(u) + "/sec", numbers);
    }
}

std::vector<std::string> CsdLines(const ByteString& reply, NumberFormat& numbers) {
    if (IsCsdRefusal(reply))
        return {"<Nak> returned from read CSD"};
    std::vector<std::string> lines{HexOfBytes(reply)};
    // The hex line is already in the list, so a reply of the wrong length can still be seen.
    if (reply.size() != kCsdBytes) {
        lines.emplace_back("<Incorrect response>");
        return lines;
    }
    const ByteString& c = reply;
    const auto bits = [&c](int h, int l) { return CsdBits(c, h, l); };
    const auto field = [&](const char* label, int h, int l) {
        lines.push_back(std::string(label) + std::to_string(bits(h, l)));
    };
    const unsigned version = bits(127, 126);
    field("CSD Version ", 127, 126);
    lines.push_back("TAAC " + AccessTimeText(static_cast<std::uint8_t>(bits(119, 112)), numbers));
    field("NSAC ", 111, 104);
    lines.push_back("TRAN_SPEED " +
                    TransferRateText(static_cast<std::uint8_t>(bits(103, 96)), numbers));
    field("CCC ", 95, 84);
    // The field is an exponent: 9 means 512 bytes.
    lines.push_back("READ_BL_LEN " + std::to_string(1u << bits(83, 80)));
    field("READ_BL_PARTIAL ", 79, 79);
    field("WRITE_BLK_MISALIGN ", 78, 78);
    field("READ_BLK_MISALIGN ", 77, 77);
    field("DSR_IMP ", 76, 76);
    // Version 0 has a 12-bit size, the current limits and a multiplier. For other versions a
    // 22-bit size is read from different bits and the rest is left out.
    if (version == 0) {
        field("C_SIZE ", 73, 62);
        lines.push_back(std::string("VDD_R_CURR_MIN ") + kMinCurrent[bits(61, 59)]);
        lines.push_back(std::string("VDD_R_CURR_MAX ") + kMaxCurrent[bits(58, 56)]);
        lines.push_back(std::string("VDD_W_CURR_MIN ") + kMinCurrent[bits(55, 53)]);
        lines.push_back(std::string("VDD_W_CURR_MAX ") + kMaxCurrent[bits(52, 50)]);
        field("C_SIZE_MULT ", 49, 47);
    } else {
        field("C_SIZE ", 69, 48);
    }
    field("ERASE_BLK_EN ", 46, 46);
    field("SECTOR_SIZE ", 45, 39);
    field("WP_GRP_SIZE ", 38, 32);
    field("WP_GRP_ENABLE ", 31, 31);
    lines.push_back("R2W_FACTOR " + std::to_string(1u << bits(28, 26)) + "x");
    std::string writeLength = std::to_string(1u << bits(25, 22));
    // Pads to four digits, 512 becoming "0512"; longer values stay as they are.
    if (writeLength.size() < 4)
        writeLength.insert(0, 4 - writeLength.size(), '0');
    lines.push_back("WRITE_BL_LEN " + writeLength);
    field("WRITE_BL_PARTIAL ", 21, 21);
    field("FILE_FORMAT_GRP ", 15, 15);
    field("COPY ", 14, 14);
    field("PERM_WRITE_PROTECT ", 13, 13);
    field("TMP_WRITE_PROTECT ", 12, 12);
    field("FILE_FORMAT ", 11, 10);
    lines.push_back("Device Capacity " + Grouped(CsdCapacity(c), LocaleSeparators(numbers).group));
    return lines;
}

} // namespace q7
