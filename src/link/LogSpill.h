#pragma once
// Where the log's older lines go once they leave the window of lines kept in memory:
// records appended one after another and read back by their place. The default is a
// private temporary file that vanishes with the program; a log file the user asks for
// can take its place.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

namespace q7 {

class LogSpill {
  public:
    virtual ~LogSpill() = default;
    // Appends `bytes` whole; their place, or nothing when they could not all be stored.
    virtual std::optional<std::uint64_t> Append(std::span<const char> bytes) = 0;
    // Fills `into` from `at`; false unless every byte was read.
    virtual bool Read(std::uint64_t at, std::span<char> into) = 0;
    // Forgets every record (the log was cleared).
    virtual void Reset() = 0;
};

// A temporary file the system removes when it is closed, even after a crash.
class TemporaryFileSpill : public LogSpill {
  public:
    TemporaryFileSpill();
    ~TemporaryFileSpill() override;
    TemporaryFileSpill(const TemporaryFileSpill&) = delete;
    TemporaryFileSpill& operator=(const TemporaryFileSpill&) = delete;

    std::optional<std::uint64_t> Append(std::span<const char> bytes) override;
    bool Read(std::uint64_t at, std::span<char> into) override;
    void Reset() override;

  private:
    std::FILE* m_file = nullptr;
    std::uint64_t m_end = 0;
};

} // namespace q7
