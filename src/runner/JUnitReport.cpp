/*
 * Turns the records of a run's steps into one XML text in memory and writes that text to a file in
 * a single call. Suite name, step titles, failure texts, log lines and the run's error pass
 * through XmlEscape, which relies on Utf8Length to tell the characters XML can hold from bytes it
 * can't. The counts and times are formatted here and need no escaping.
 */
#include "runner/JUnitReport.h"

#include "link/WholeFile.h"

#include <cstdio>

namespace q7 {

namespace {

// Gives the length of the character at i, or 0 when the bytes there are cut short, malformed or
// not allowed in XML. Control bytes count as length 1 here, so XmlEscape has to deal with them
// before it calls this.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80             ? 1
                    : (c & 0xE0) == 0xC0 ? 2
                    : (c & 0xF0) == 0xE0 ? 3
                    : (c & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // The smallest code point each length may carry, indexed by n, which refuses overlong forms:
    // C0 80 decodes to 0, below 0x80, and gives 0, while C3 A9 decodes to 0xE9 and passes.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
        cp == 0xFFFF)
        return 0;
    return n;
}

std::string Seconds(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", seconds < 0 ? 0.0 : seconds);
    // printf follows the C locale, which may use a decimal comma; the report needs 1.500, not
    // 1,500.
    for (char* p = buffer; *p; ++p)
        if (*p == ',')
            *p = '.';
    return buffer;
}

std::string FailureText(const StepRecord& step) {
    std::string text = step.failure;
    if (!step.expected.empty())
        text += "\nexpected: " + step.expected + "\nactual:   " + step.actual;
    if (!step.artifact.empty())
        text += "\ndiff image: " + step.artifact;
    return text;
}

} // namespace

std::string XmlEscape(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&':
            out += "&amp;";
            ++i;
            continue;
        case '<':
            out += "&lt;";
            ++i;
            continue;
        case '>':
            out += "&gt;";
            ++i;
            continue;
        case '"':
            out += "&quot;";
            ++i;
            continue;
        case '\'':
            out += "&apos;";
            ++i;
            continue;
        case '\n':
            // An XML parser turns a raw line break or tab in an attribute into a blank, so there
            // they go out as references.
            out += attribute ? "&#10;" : "\n";
            ++i;
            continue;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            ++i;
            continue;
        case '\r':
            // A raw carriage return would be read back as a line feed even in element text, so
            // both forms use the reference.
            out += "&#13;";
            ++i;
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const std::size_t n = Utf8Length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is given up, so the scan picks up again at the next: C3 41 becomes
            // U+FFFD and then A.
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string JUnitXml(std::string_view suite, const std::vector<StepRecord>& steps, double seconds,
                     const std::string& error) {
    int failures = 0;
    for (const StepRecord& s : steps)
        failures += s.failed ? 1 : 0;
    const std::string name = XmlEscape(suite);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites name=\"" + name + "\" tests=\"" + std::to_string(steps.size()) +
           "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
           std::to_string(error.empty() ? 0 : 1) + "\" time=\"" + Seconds(seconds) + "\">\n";
    xml += "  <testsuite name=\"" + name + "\" tests=\"" + std::to_string(steps.size()) +
           "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
           std::to_string(error.empty() ? 0 : 1) + "\" skipped=\"0\" time=\"" + Seconds(seconds) +
           "\">\n";
    for (const StepRecord& s : steps) {
        char index[16];
        std::snprintf(index, sizeof index, "%03d", s.index);
        xml += "    <testcase classname=\"" + name + "\" name=\"" +
               XmlEscape(std::string(index) + " " + s.title) + "\" time=\"" + Seconds(s.seconds) +
               "\">\n";
        if (s.failed)
            xml += "      <failure message=\"" + XmlEscape(s.failure) + "\" type=\"" +
                   (s.expected.empty() && s.artifact.empty() ? "failure" : "expectation") + "\">" +
                   XmlEscape(FailureText(s), false) + "</failure>\n";
        std::string out;
        for (const std::string& line : s.lines)
            out += line + "\n";
        if (s.linesCut)
            out += "(later lines of this step are in the log)\n";
        xml += "      <system-out>" + XmlEscape(out, false) + "</system-out>\n";
        xml += "    </testcase>\n";
    }
    // The error belongs to no test case; it counts as one error in both headers and has its text
    // here.
    if (!error.empty())
        xml += "    <system-err>" + XmlEscape(error, false) + "</system-err>\n";
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

Status WriteJUnitReport(const std::string& path, std::string_view suite,
                        const std::vector<StepRecord>& steps, double seconds,
                        const std::string& error) {
    return WriteFileWhole(path, std::string_view(JUnitXml(suite, steps, seconds, error)));
}

} // namespace q7
