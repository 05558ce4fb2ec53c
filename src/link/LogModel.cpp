/*
 * Keeps the log's text in large blocks and finds each line through an index entry of block, offset
 * and size. Append copies a line to the end of the newest block and adds its index entry and time
 * together, so both vectors stay the same length. Field records exist only for lines that came
 * with fields and are looked up by line number. ReplaceLast takes the newest line off again and
 * hands the new text to Append.
 */
#include "link/LogModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace q7 {

namespace {

// Big enough that the block list stays short, small enough that a short log stays small.
constexpr std::size_t kBlockBytes = 256 * 1024;

} // namespace

LineColumns SplitLine(std::string_view text, const LineFields* f) {
    LineColumns c;
    // Offsets that do not fit the text (a record of another line) are not trusted.
    if (!f || f->nameEnd + 3u > f->bytesBegin || f->bytesBegin > f->bytesEnd ||
        f->bytesEnd >= text.size()) {
        c.name = text;
        return c;
    }
    // In "Get 0.012 [1B 40] ok" nameEnd is 3, bytesBegin 11 and bytesEnd 16: elapsed starts at 4
    // and is 11 - 3 - 3 = 5 long, and the outcome starts at 18. The columns are views into text
    // and live no longer than it does.
    c.name = text.substr(0, f->nameEnd);
    c.elapsed = text.substr(f->nameEnd + 1u, f->bytesBegin - 3u - f->nameEnd);
    c.bytes = text.substr(f->bytesBegin, f->bytesEnd - f->bytesBegin);
    // A line that ends at ']' has no outcome; without this test substr would throw for a start
    // past the end.
    if (f->bytesEnd + 2u <= text.size())
        c.outcome = text.substr(f->bytesEnd + 2u);
    return c;
}

std::string TimeOfDayText(std::uint32_t ms) {
    // Values of a day or more wrap round, which keeps the hours at two digits; 3723004 gives
    // 01:02:03.004.
    ms %= 24u * 3600u * 1000u;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", ms / 3600000u, ms / 60000u % 60u,
                  ms / 1000u % 60u, ms % 1000u);
    return text;
}

void LogModel::Append(std::string_view text, std::uint32_t msOfDay, const LineFields* fields) {
    const int width = m_measure ? m_measure(text) : static_cast<int>(text.size());
    if (width + 6 > m_widest)
        m_widest = width + 6;
    // No log line comes near 4 GiB; one that did would be cut, not wrap its index.
    const std::size_t size =
        std::min<std::size_t>(text.size(), std::numeric_limits<std::uint32_t>::max());
    // A line is never split over two blocks, so Line can return it as one view; room left at the
    // end of the older block stays unused.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < size) {
        // A line longer than a block gets a block of its own.
        const std::size_t capacity = std::max(kBlockBytes, size);
        m_blocks.push_back(Block{std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    Block& block = m_blocks.back();
    if (size > 0)
        std::memcpy(block.data.get() + block.used, text.data(), size);
    m_index.push_back(Entry{static_cast<std::uint32_t>(m_blocks.size() - 1),
                            static_cast<std::uint32_t>(block.used),
                            static_cast<std::uint32_t>(size)});
    block.used += size;
    m_times.push_back(msOfDay);
    // The index entry is already in place, so size() - 1 is this line's number. Records are added
    // in rising order, which the binary search in FieldsOfLine depends on.
    if (fields)
        m_fields.push_back(FieldRecord{m_index.size() - 1, *fields});
}

const LineFields* LogModel::FieldsOfLine(std::size_t i) const {
    const auto it =
        std::lower_bound(m_fields.begin(), m_fields.end(), i,
                         [](const FieldRecord& r, std::size_t line) { return r.line < line; });
    return it != m_fields.end() && it->line == i ? &it->fields : nullptr;
}

long long LogModel::Find(std::string_view needle, std::size_t from, bool forward) const {
    const std::size_t n = Size();
    if (needle.empty() || n == 0)
        return -1;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto holds = [&](std::string_view line) {
        if (line.size() < needle.size())
            return false;
        for (std::size_t at = 0; at + needle.size() <= line.size(); ++at) {
            std::size_t k = 0;
            while (k < needle.size() && lower(line[at + k]) == lower(needle[k]))
                ++k;
            if (k == needle.size())
                return true;
        }
        return false;
    };
    std::size_t i = from % n;
    for (std::size_t step = 0; step < n; ++step) {
        if (holds(Line(i)))
            return static_cast<long long>(i);
        i = forward ? (i + 1) % n : (i + n - 1) % n;
    }
    return -1;
}

void LogModel::Clear() {
    // Swapped out, so the memory goes back and not only the sizes.
    std::vector<Block>().swap(m_blocks);
    std::vector<Entry>().swap(m_index);
    std::vector<std::uint32_t>().swap(m_times);
    std::vector<FieldRecord>().swap(m_fields);
}

void LogModel::ReplaceLast(std::string_view text, std::uint32_t msOfDay, const LineFields* fields) {
    if (!m_index.empty()) {
        // Only a record of the newest line is dropped; when that line had none, the last record
        // belongs to an older line and must stay.
        if (!m_fields.empty() && m_fields.back().line + 1 == m_index.size())
            m_fields.pop_back();
        m_times.pop_back();
        // The newest line is always the tail of the newest block: its room is reused.
        const Entry last = m_index.back();
        m_index.pop_back();
        Block& block = m_blocks[last.block];
        if (last.block + 1 == m_blocks.size() && last.offset + last.size == block.used)
            block.used = last.offset;
        if (block.used == 0 && last.block + 1 == m_blocks.size())
            m_blocks.pop_back();
    }
    Append(text, msOfDay, fields);
}

std::string LogModel::CopyText() const {
    std::size_t size = 0;
    for (const Entry& e : m_index)
        size += e.size + 2;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < m_index.size(); ++i) {
        text += Line(i);
        text += "\r\n";
    }
    return text;
}

std::size_t LogModel::MemoryBytes() const {
    // Capacities are counted, not sizes, so room reserved but not yet filled is included.
    std::size_t bytes = m_index.capacity() * sizeof(Entry) + m_blocks.capacity() * sizeof(Block) +
                        m_times.capacity() * sizeof(std::uint32_t) +
                        m_fields.capacity() * sizeof(FieldRecord);
    for (const Block& b : m_blocks)
        bytes += b.capacity;
    return bytes;
}

} // namespace q7
