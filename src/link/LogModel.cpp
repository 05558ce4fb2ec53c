#include "link/LogModel.h"

namespace q7 {

void LogModel::Append(std::string_view text) {
    const int width = m_measure ? m_measure(text) : static_cast<int>(text.size());
    if (width + 6 > m_widest)
        m_widest = width + 6;
    m_lines.emplace_back(text);
}

void LogModel::ReplaceLast(std::string_view text) {
    if (m_lines.empty()) {
        Append(text);
        return;
    }
    const int width = m_measure ? m_measure(text) : static_cast<int>(text.size());
    if (width + 6 > m_widest)
        m_widest = width + 6;
    m_lines.back().assign(text);
}

std::string LogModel::CopyText() const {
    std::size_t size = 0;
    for (const auto& line : m_lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : m_lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace q7
