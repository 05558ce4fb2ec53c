#pragma once
// The log: lines plus the widest width seen so far. Text width comes from an injected
// measure function so that this stays free of any widget toolkit.
//
// The text of all lines sits in large blocks and each line costs a 12-byte index entry
// on top of its characters, so a log of millions of lines stays a small multiple of
// its text.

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

    std::size_t Size() const { return m_index.size(); }
    bool Empty() const { return m_index.empty(); }
    // Valid until the next Clear; `i` must be below Size().
    std::string_view Line(std::size_t i) const {
        const Entry& e = m_index[i];
        return {m_blocks[e.block].data.get() + e.offset, e.size};
    }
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

    std::uint32_t TimeOfLine(std::size_t i) const { return m_times[i]; }
    // The fields of a transaction's line, null for any other line.
    const LineFields* FieldsOfLine(std::size_t i) const;
    // The next line at or after `from` (before it, backwards) that holds `needle`,
    // ignoring ASCII case; wraps around the end. -1 when none does or needle is empty.
    long long Find(std::string_view needle, std::size_t from, bool forward = true) const;

    int Widest() const { return m_widest; }
    // Bytes held for the lines and their index, for the memory benchmark.
    std::size_t MemoryBytes() const;

  private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    struct Entry {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t size;
    };

    // Only transactions' lines have one, in line order.
    struct FieldRecord {
        std::size_t line;
        LineFields fields;
    };

    Measure m_measure;
    std::vector<Block> m_blocks;
    std::vector<Entry> m_index;
    std::vector<std::uint32_t> m_times; // one per line, beside m_index
    std::vector<FieldRecord> m_fields;
    int m_widest = 0;
};

} // namespace q7
