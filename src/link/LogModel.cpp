#include "link/LogModel.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace q7 {

namespace {

// Big enough that the block list stays short, small enough that a short log stays small.
constexpr std::size_t kBlockBytes = 256 * 1024;

} // namespace

void LogModel::Append(std::string_view text) {
    const int width = m_measure ? m_measure(text) : static_cast<int>(text.size());
    if (width + 6 > m_widest)
        m_widest = width + 6;
    // No log line comes near 4 GiB; one that did would be cut, not wrap its index.
    const std::size_t size =
        std::min<std::size_t>(text.size(), std::numeric_limits<std::uint32_t>::max());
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
}

void LogModel::Clear() {
    // Swapped out, so the memory goes back and not only the sizes.
    std::vector<Block>().swap(m_blocks);
    std::vector<Entry>().swap(m_index);
}

void LogModel::ReplaceLast(std::string_view text) {
    if (!m_index.empty()) {
        // The newest line is always the tail of the newest block: its room is reused.
        const Entry last = m_index.back();
        m_index.pop_back();
        Block& block = m_blocks[last.block];
        if (last.block + 1 == m_blocks.size() && last.offset + last.size == block.used)
            block.used = last.offset;
        if (block.used == 0 && last.block + 1 == m_blocks.size())
            m_blocks.pop_back();
    }
    Append(text);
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
    std::size_t bytes = m_index.capacity() * sizeof(Entry) + m_blocks.capacity() * sizeof(Block);
    for (const Block& b : m_blocks)
        bytes += b.capacity;
    return bytes;
}

} // namespace q7
