/*
 * Checks how the 16-byte CSD register of a memory card is turned into labelled text lines.
 * Registers are built bit by bit from the field positions, decoded, and then single lines are
 * picked out by their label. Number formatting is passed in, so a second formatter with swapped
 * separators shows that the output follows it. Replies that are refused, short or complete are
 * told apart by their first byte and length.
 */
#include "diagnostics/CsdRegister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace q7 {
namespace {

// Sets bits high .. low of a 16-byte register to value.
void Put(ByteString& csd, int high, int low, std::uint32_t value) {
    // The lowest bit of value lands on bit low, and one more is shifted out on each step.
    for (int bit = low; bit <= high; ++bit, value >>= 1) {
        // The register is stored with its highest bit first: bit 127 is the top bit of byte 0 and
        // bit 0 the lowest of byte 15. Bit 69, for example, is bit 5 of byte 7.
        Byte& b = csd[static_cast<std::size_t>(15 - bit / 8)];
        const Byte mask = static_cast<Byte>(1u << (bit % 8));
        b = static_cast<Byte>((value & 1u) ? (b | mask) : (b & ~mask));
    }
}

std::string Field(const std::vector<std::string>& lines, const std::string& label) {
    // Labels are passed with their trailing space, so that "C_SIZE " does not also match a line
    // starting with "C_SIZE_MULT".
    for (const std::string& line : lines)
        if (line.rfind(label, 0) == 0)
            return line.substr(label.size());
    return "<missing>";
}

// A locale with other separators: "1.000" and "0,5".
struct GermanNumbers : NumberFormat {
    std::string Fixed(double value, int decimals) override {
        if (value == 1000.0)
            return "1.000";
        // Every other one-decimal request gets the same "0,5", so a caller can learn the separator
        // from it but not the digits.
        return decimals == 1 ? "0,5" : std::to_string(static_cast<long long>(value));
    }
};

TEST(Csd, CapacityOfBothVersions) {
    PlainNumberFormat numbers;
    ByteString v1(16, 0x00);
    Put(v1, 127, 126, 1);
    Put(v1, 69, 48, 0x3B37);
    const auto lines1 = CsdLines(v1, numbers);
    EXPECT_EQ(Field(lines1, "C_SIZE "), "15159");
    // Version 1 counts units of 512 KiB: (15159 + 1) * 524,288 = 7,948,206,080.
    EXPECT_EQ(Field(lines1, "Device Capacity "), "7,948,206,080");
    EXPECT_EQ(Field(lines1, "VDD_R_CURR_MIN "), "<missing>");

    ByteString v0(16, 0x00);
    Put(v0, 73, 62, 4095);
    Put(v0, 49, 47, 7);
    Put(v0, 83, 80, 9);
    Put(v0, 61, 59, 0);
    Put(v0, 58, 56, 7);
    const auto lines0 = CsdLines(v0, numbers);
    // Version 0 multiplies three fields: (4095 + 1) * 2^(7 + 2) * 2^9 = 1,073,741,824.
    EXPECT_EQ(Field(lines0, "Device Capacity "), "1,073,741,824");
    EXPECT_EQ(Field(lines0, "READ_BL_LEN "), "512");
    EXPECT_EQ(Field(lines0, "VDD_R_CURR_MIN "), "0.5ma");
    EXPECT_EQ(Field(lines0, "VDD_R_CURR_MAX "), "200ma");
    EXPECT_EQ(Field(lines0, "C_SIZE_MULT "), "7");

    GermanNumbers german;
    EXPECT_EQ(Field(CsdLines(v1, german), "Device Capacity "), "7.948.206.080");
}

// The field: factor in bits 6-3, unit in bits 2-0; the top bit belongs to neither.
TEST(Csd, TimesAndRates) {
    // Worked case 0x32: the factor bits hold 6, which stands for 2.5, and the unit bits hold 2,
    // which is 100 ns or 10 Mbit/s. That gives 250.0ns and 25.0mbits/sec. In 0x88 the top bit is
    // ignored, leaving factor 1.0 and unit 0.
    PlainNumberFormat numbers;
    struct Case {
        std::uint8_t field;
        const char* access;
        const char* rate;
    };
    const Case cases[] = {
        {0x0E, "1.0ms", "1.0?6/sec"},         {0x32, "250.0ns", "25.0mbits/sec"},
        {0x06, "10000.0ms", "10000.0?6/sec"}, // factor 0: 9999.99 with no multiplier
        {0x5A, "500.0ns", "50.0mbits/sec"},   {0x13, "1.2us", "120.0mbits/sec"},
        {0x0C, "10.0us", "1.0?4/sec"},        {0x88, "1.0ns", "100.0kbits/sec"},
        {0x7F, "8.0??", "8.0?7/sec"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccessTimeText(c.field, numbers), c.access) << int(c.field);
        EXPECT_EQ(TransferRateText(c.field, numbers), c.rate) << int(c.field);
    }
    GermanNumbers german;
    // The digits cannot come from the formatter, which would say "0,5"; only its comma is used.
    EXPECT_EQ(AccessTimeText(0x0E, german), "1,0ms");
}

TEST(Csd, RefusedShortAndWholeReplies) {
    PlainNumberFormat numbers;
    const std::vector<std::string> nak{"<Nak> returned from read CSD"};
    // No reply at all is reported the same way as a refusal.
    EXPECT_EQ(CsdLines({}, numbers), nak);
    EXPECT_EQ(CsdLines({0x15}, numbers), nak);
    EXPECT_EQ(CsdLines({0x15, 0, 0, 0}, numbers), nak);
    EXPECT_EQ(CsdLines({0x40, 0x0E, 0x00}, numbers),
              (std::vector<std::string>{"40 0E 00", "<Incorrect response>"}));
    ByteString whole(16, 0x00);
    whole[0] = 0x40;
    const auto lines = CsdLines(whole, numbers);
    ASSERT_EQ(lines.size(), 25u); // the hex line, 23 fields of version 1, the capacity
    EXPECT_EQ(lines[1], "CSD Version 1");
    // A size field of 0 still means one unit of 512 KiB.
    EXPECT_EQ(lines.back(), "Device Capacity 524,288");
    EXPECT_EQ(Field(lines, "WRITE_BL_LEN "), "0001");
    EXPECT_EQ(Field(lines, "R2W_FACTOR "), "1x");
}

} // namespace
} // namespace q7
