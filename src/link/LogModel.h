#pragma once
// The log: lines plus the widest width seen so far. Text width comes from an injected
// measure function so that this stays free of any widget toolkit.
//
// The text of all lines sits in large blocks and each line costs a 20-byte record on
// top of its characters, kept with its block. With a spill store (SetSpill) only the
// newest blocks stay in memory: older ones, records included, go to the store whole and
// are read back when a line of theirs is asked for, so memory stays flat however long
// the log grows, and every line is still there for the list, searching and saving.

#include "link/LogSpill.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// The sink every transaction writes its one line to.
using LogSink = std::function<void(std::string_view)>;

// A log whose newest line can also be rewritten in place: a progress line that counts up
// ("Sector 12 of 400") instead of adding a line per step.
struct LineLog {
    LogSink append;
    // Replaces the newest line; appends when the log is empty. Unset: appends.
    LogSink rewriteLast;

    void Append(std::string_view text) const {
        if (append)
            append(text);
    }
    void RewriteLast(std::string_view text) const {
        if (rewriteLast)
            rewriteLast(text);
        else
            Append(text);
    }
};

// Where the parts of a transaction's line lie in its text, which reads
// "<name> <elapsed> [<bytes>]" and, when the outcome is shown, " <outcome>".
struct LineFields {
    std::uint16_t nameEnd = 0;    // the name is [0, nameEnd)
    std::uint16_t bytesBegin = 0; // just after '['
    std::uint16_t bytesEnd = 0;   // at ']'
};

// A line split into the columns of a saved log; a line that no transaction wrote has
// its whole text as the name and the other columns empty.
struct LineColumns {
    std::string_view name;
    std::string_view elapsed;
    std::string_view bytes;
    std::string_view outcome;
};
LineColumns SplitLine(std::string_view text, const LineFields* fields);

// "hh:mm:ss.zzz" of milliseconds since midnight.
std::string TimeOfDayText(std::uint32_t msOfDay);

class LogModel {
  public:
    using Measure = std::function<int(std::string_view)>;

    explicit LogModel(Measure measure = {}) : m_measure(std::move(measure)) {}

    void SetMeasure(Measure measure) { m_measure = std::move(measure); }
    // From now on, blocks beyond the newest `keepBlocks` go to `spill` (null: all stay
    // in memory). A block the store does not take stays in memory.
    void SetSpill(std::unique_ptr<LogSpill> spill, std::size_t keepBlocks);

    // Appends one line; the widest value grows to (width + 6) when the line is wider.
    // msOfDay: when it was logged (milliseconds since midnight); fields: where a
    // transaction's parts lie in it.
    void Append(std::string_view text, std::uint32_t msOfDay = 0,
                const LineFields* fields = nullptr);
    // Removes the lines and frees their memory; the widest value stays.
    void Clear();
    // Replaces the newest line (appends to an empty log); the widest value grows as
    // for Append. A line rewritten again and again (a progress line) takes no more room.
    void ReplaceLast(std::string_view text, std::uint32_t msOfDay = 0,
                     const LineFields* fields = nullptr);
    // Every line followed by CR LF, for the clipboard.
    std::string CopyText() const;

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    // `i` must be below Size(). Valid until the next Clear; for a line read back from
    // the spill store, until lines of a few other spilled blocks have been asked for.
    std::string_view Line(std::size_t i) const;
    // The last line, empty when there is none.
    std::string_view Back() const { return Empty() ? std::string_view() : Line(Size() - 1); }

    // The lines as a range of strings (copies), over the model itself: iterators of two
    // calls compare equal. Valid until the next Clear.
    class LineRange {
      public:
        class Iterator {
          public:
            using iterator_category = std::input_iterator_tag;
            using value_type = std::string;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string;
            Iterator() = default;
            Iterator(const LogModel* model, std::size_t at) : m_model(model), m_at(at) {}
            std::string operator*() const { return std::string(m_model->Line(m_at)); }
            Iterator& operator++() {
                ++m_at;
                return *this;
            }
            Iterator operator++(int) {
                Iterator was = *this;
                ++m_at;
                return was;
            }
            friend bool operator==(const Iterator& a, const Iterator& b) {
                return a.m_at == b.m_at && a.m_model == b.m_model;
            }

          private:
            const LogModel* m_model = nullptr;
            std::size_t m_at = 0;
        };

        explicit LineRange(const LogModel& model) : m_model(&model) {}
        std::size_t size() const { return m_model->Size(); }
        bool empty() const { return m_model->Empty(); }
        std::string operator[](std::size_t i) const { return std::string(m_model->Line(i)); }
        std::string back() const { return std::string(m_model->Back()); }
        Iterator begin() const { return {m_model, 0}; }
        Iterator end() const { return {m_model, m_model->Size()}; }

      private:
        const LogModel* m_model;
    };
    LineRange Lines() const { return LineRange(*this); }

    std::uint32_t TimeOfLine(std::size_t i) const;
    // The fields of a transaction's line, null for any other line.
    const LineFields* FieldsOfLine(std::size_t i) const;
    // The next line at or after `from` (before it, backwards) that holds `needle`,
    // ignoring ASCII case; wraps around the end. -1 when none does or needle is empty.
    long long Find(std::string_view needle, std::size_t from, bool forward = true) const;

    int Widest() const { return m_widest; }
    // Bytes held in memory for the lines and their records, for the memory benchmark.
    std::size_t MemoryBytes() const;
    // Blocks whose lines are in the spill store, not in memory.
    std::size_t SpilledBlocks() const;

  private:
    struct Record {
        std::uint32_t offset = 0; // in the block's text
        std::uint32_t size = 0;
        std::uint32_t msOfDay = 0;
        LineFields fields;
        std::uint8_t hasFields = 0;
    };
    struct Block {
        std::size_t firstLine = 0;
        std::size_t lineCount = 0;
        std::unique_ptr<char[]> data; // null once spilled
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::vector<Record> records; // empty once spilled
        std::uint64_t spilledAt = 0;
    };
    // A spilled block read back: its text and records.
    struct Cached {
        std::size_t block = static_cast<std::size_t>(-1);
        std::vector<char> text;
        std::vector<Record> records;
    };

    // The block holding line i and that line's record, read back if need be.
    std::pair<const char*, const Record*> Locate(std::size_t i) const;
    void SpillOld();

    Measure m_measure;
    std::vector<Block> m_blocks;
    std::size_t m_size = 0;
    std::unique_ptr<LogSpill> m_spill;
    std::size_t m_keepBlocks = 0;
    std::size_t m_firstInMemory = 0; // blocks before it are spilled
    mutable std::array<Cached, 4> m_cache;
    mutable std::size_t m_nextSlot = 0;
    int m_widest = 0;
};

} // namespace q7
