#pragma once
// The log: lines plus the widest width seen so far. Text width comes from an injected
// measure function so that this stays free of any widget toolkit.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// The sink every transaction writes its one line to.
using LogSink = std::function<void(std::string_view)>;

class LogModel {
public:
    using Measure = std::function<int(std::string_view)>;

    explicit LogModel(Measure measure = {}) : m_measure(std::move(measure)) {}

    void SetMeasure(Measure measure) { m_measure = std::move(measure); }

    // Appends one line; the widest value grows to (width + 6) when the line is wider.
    void Append(std::string_view text);
    // Removes the lines; the widest value stays.
    void Clear() { m_lines.clear(); }
    // Every line followed by CR LF, for the clipboard.
    std::string CopyText() const;

    const std::vector<std::string>& Lines() const { return m_lines; }
    int Widest() const { return m_widest; }
    void ResetWidest() { m_widest = 0; }
    // Height the list gets after an append: (lines + 1) x line height + 4 pixels.
    int ListHeight(int lineHeight) const {
        return (static_cast<int>(m_lines.size()) + 1) * lineHeight + 4;
    }

private:
    Measure m_measure;
    std::vector<std::string> m_lines;
    int m_widest = 0;
};

} // namespace q7
