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
    if (m_blocks.empty() || !m_blocks.back().data ||
        m_blocks.back().capacity - m_blocks.back().used < size) {
        // A line longer than a block gets a block of its own.
        const std::size_t capacity = std::max(kBlockBytes, size);
        Block block;
        block.firstLine = m_size;
        block.data = std::make_unique_for_overwrite<char[]>(capacity);
        block.capacity = capacity;
        m_blocks.push_back(std::move(block));
        SpillOld();
    }
    Block& block = m_blocks.back();
    if (size > 0)
        std::memcpy(block.data.get() + block.used, text.data(), size);
    Record r;
    r.offset = static_cast<std::uint32_t>(block.used);
    r.size = static_cast<std::uint32_t>(size);
    r.msOfDay = msOfDay;
    if (fields) {
        r.fields = *fields;
        r.hasFields = 1;
    }
    block.records.push_back(r);
    block.used += size;
    ++block.lineCount;
    ++m_size;
}

void LogModel::SetSpill(std::unique_ptr<LogSpill> spill, std::size_t keepBlocks) {
    m_spill = std::move(spill);
    m_keepBlocks = std::max<std::size_t>(keepBlocks, 1);
    SpillOld();
}

void LogModel::SpillOld() {
    if (!m_spill)
        return;
    while (m_blocks.size() - m_firstInMemory > m_keepBlocks) {
        Block& b = m_blocks[m_firstInMemory];
        // One record: the text, then the line records.
        const std::size_t recordBytes = b.records.size() * sizeof(Record);
        std::vector<char> bytes(b.used + recordBytes);
        if (b.used > 0)
            std::memcpy(bytes.data(), b.data.get(), b.used);
        if (recordBytes > 0)
            std::memcpy(bytes.data() + b.used, b.records.data(), recordBytes);
        const std::optional<std::uint64_t> at = m_spill->Append(bytes);
        if (!at)
            return; // the store is full: this block and the newer ones stay here
        b.spilledAt = *at;
        b.data.reset();
        b.capacity = 0;
        std::vector<Record>().swap(b.records);
        ++m_firstInMemory;
    }
}

std::pair<const char*, const LogModel::Record*> LogModel::Locate(std::size_t i) const {
    const auto it =
        std::upper_bound(m_blocks.begin(), m_blocks.end(), i,
                         [](std::size_t line, const Block& b) { return line < b.firstLine; });
    const auto index = static_cast<std::size_t>(it - m_blocks.begin()) - 1;
    const Block& b = m_blocks[index];
    const std::size_t within = i - b.firstLine;
    if (b.data)
        return {b.data.get(), &b.records[within]};
    for (const Cached& c : m_cache)
        if (c.block == index)
            return {c.text.data(), &c.records[within]};
    Cached& slot = m_cache[m_nextSlot];
    m_nextSlot = (m_nextSlot + 1) % m_cache.size();
    slot.block = index;
    slot.text.assign(b.used, '\0');
    slot.records.assign(b.lineCount, Record{});
    std::vector<char> bytes(b.used + b.lineCount * sizeof(Record));
    if (m_spill && m_spill->Read(b.spilledAt, bytes)) {
        std::memcpy(slot.text.data(), bytes.data(), b.used);
        std::memcpy(slot.records.data(), bytes.data() + b.used, b.lineCount * sizeof(Record));
        for (Record& r : slot.records)
            if (r.offset > b.used || r.size > b.used - r.offset)
                r = Record{}; // not what was written: an empty line, never a read beyond
    }
    // A store that lost the block reads back as empty lines.
    return {slot.text.data(), &slot.records[within]};
}

std::string_view LogModel::Line(std::size_t i) const {
    const auto [text, r] = Locate(i);
    return {text + r->offset, r->size};
}

std::uint32_t LogModel::TimeOfLine(std::size_t i) const {
    return Locate(i).second->msOfDay;
}

const LineFields* LogModel::FieldsOfLine(std::size_t i) const {
    const Record* r = Locate(i).second;
    return r->hasFields ? &r->fields : nullptr;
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
    m_size = 0;
    m_firstInMemory = 0;
    for (Cached& c : m_cache)
        c = Cached{};
    if (m_spill)
        m_spill->Reset();
}

void LogModel::ReplaceLast(std::string_view text, std::uint32_t msOfDay, const LineFields* fields) {
    if (m_size > 0) {
        // The newest line is always the tail of the newest block, which is in memory:
        // its room is reused.
        Block& block = m_blocks.back();
        const Record last = block.records.back();
        block.records.pop_back();
        --block.lineCount;
        --m_size;
        if (last.offset + last.size == block.used)
            block.used = last.offset;
    }
    Append(text, msOfDay, fields);
}

std::string LogModel::CopyText() const {
    std::string text;
    for (std::size_t i = 0; i < m_size; ++i) {
        text += Line(i);
        text += "\r\n";
    }
    return text;
}

std::size_t LogModel::MemoryBytes() const {
    std::size_t bytes = m_blocks.capacity() * sizeof(Block);
    for (const Block& b : m_blocks)
        bytes += b.capacity + b.records.capacity() * sizeof(Record);
    for (const Cached& c : m_cache)
        bytes += c.text.capacity() + c.records.capacity() * sizeof(Record);
    return bytes;
}

std::size_t LogModel::SpilledBlocks() const {
    return m_firstInMemory;
}

} // namespace q7
