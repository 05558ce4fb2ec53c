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
    // Replaces the newest line (appends to an empty log); the widest value grows as
    // for Append.
    void ReplaceLast(std::string_view text);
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
