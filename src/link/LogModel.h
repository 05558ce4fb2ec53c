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

class LogModel {
public:
    using Measure = std::function<int(std::string_view)>;

    explicit LogModel(Measure measure = {}) : m_measure(std::move(measure)) {}

    void SetMeasure(Measure measure) { m_measure = std::move(measure); }

    // Appends one line; the widest value grows to (width + 6) when the line is wider.
    void Append(std::string_view text);
    // Removes the lines and frees their memory; the widest value stays.
    void Clear();
    // Replaces the newest line (appends to an empty log); the widest value grows as
    // for Append. A line rewritten again and again (a progress line) takes no more room.
    void ReplaceLast(std::string_view text);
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

    int Widest() const { return m_widest; }
    void ResetWidest() { m_widest = 0; }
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

    Measure m_measure;
    std::vector<Block> m_blocks;
    std::vector<Entry> m_index;
    int m_widest = 0;
};

} // namespace q7
