#pragma once
// The pseudo-random numbers of the card tests and the echo test: one 32-bit seed, 0 when
// the tool starts and never reseeded, so every run of the tool draws the same sequence
// (a second test in one run continues it). A test sequence depends on every draw, so
// the forms below are the only ones used:
//   a number from 1 to 99: 1 + Draw(99);   a byte from 1 to 255: 1 + Draw(255);
//   a sector or byte test data byte: low 8 bits of Draw(513);   a file byte: Draw(256).

#include <cstdint>

namespace q7 {

class TestRandom {
  public:
    // 0 .. n - 1: seed := seed × 134775813 + 1 (mod 2^32), then the upper 32 bits of the
    // 64-bit product n × seed. n = 0 gives 0 (the seed still moves on).
    std::uint32_t Draw(std::uint32_t n) {
        m_seed = m_seed * 134775813u + 1u;
        return static_cast<std::uint32_t>((std::uint64_t{n} * m_seed) >> 32);
    }
    std::uint32_t Seed() const { return m_seed; }

  private:
    std::uint32_t m_seed = 0;
};

} // namespace q7
