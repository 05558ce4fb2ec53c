/*
 * Splits the expect lines out of a script's text and later ties each one to a byte position in the
 * assembled script. TakeExpectations runs first; its blanked text goes to the assembler, and the
 * object made from it goes to PlaceExpectations with the same ScriptTextExpectations. Between the
 * two calls endAddress holds a count of commands, so it is no position until placement has
 * succeeded. The two sides meet by counting: the n-th command line of the text is taken to be the
 * n-th listing line that has an address.
 */
#include "runner/ScriptExpectations.h"

#include "script/ScriptListing.h"

#include <cctype>

namespace q7 {

namespace {

// The line without its comment: ';' outside "text" and 'c' literals.
std::string_view WithoutComment(std::string_view line) {
    // The quote character that is open, or 0 outside a literal. In T "a;b" ; note the first
    // semicolon is inside quotes, so the cut falls at the second.
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            // An escaped character is skipped, so \" does not close the literal.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            return line.substr(0, i);
        }
    }
    return line;
}

// The casts matter because isspace is undefined for a negative char. Trimming also drops the '\r'
// that a CRLF text leaves at the end of a line.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The command on a line, past the address a listing shows and a label.
std::string_view CommandPart(std::string_view line) {
    std::string_view rest = Trim(WithoutComment(line));
    if (rest.starts_with("."))
        return {}; // a directive
    // Digits are an address only when a space or the line's end follows: "12 E" leaves "E", while
    // "12ab" stays whole.
    std::size_t i = 0;
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])))
        ++i;
    if (i > 0 && (i == rest.size() || std::isspace(static_cast<unsigned char>(rest[i]))))
        rest = Trim(rest.substr(i));
    // A label needs its colon right after the name. "loop: E" leaves "E"; "loop:" alone leaves
    // nothing and so is not counted as a command.
    std::size_t j = 0;
    while (j < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[j])) || rest[j] == '_'))
        ++j;
    if (j > 0 && j < rest.size() && rest[j] == ':')
        rest = Trim(rest.substr(j + 1));
    return rest;
}

} // namespace

ScriptTextExpectations TakeExpectations(std::string_view text, const std::string& folder) {
    ScriptTextExpectations out;
    out.text.reserve(text.size());
    int lineNumber = 0;
    // Commands seen so far; each expectation remembers how many preceded it.
    long commands = 0;
    std::vector<long> commandsBefore;
    std::size_t from = 0;
    // The <= lets a text that ends in a newline, or an empty one, yield a last empty line; the
    // break below ends the loop.
    while (from <= text.size()) {
        const std::size_t end = text.find('\n', from);
        const std::string_view line =
            text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        ++lineNumber;
        const std::string_view body = Trim(WithoutComment(line));
        // The word must stand alone, so a line starting with "expected" still goes to the
        // assembler. The size test guards body[6].
        const bool isExpect =
            body == "expect" || (body.starts_with("expect") && body.size() > 6 &&
                                 std::isspace(static_cast<unsigned char>(body[6])));
        if (isExpect) {
            ScriptExpectation e;
            e.line = lineNumber;
            const std::string_view what = Trim(body.substr(6));
            if (what.starts_with("screen") &&
                (what.size() == 6 || std::isspace(static_cast<unsigned char>(what[6])))) {
                const std::string_view path = Trim(what.substr(6));
                // An error does not stop the pass, so one call reports every bad expect line.
                if (path.empty())
                    out.errors.push_back(std::to_string(lineNumber) +
                                         ": expect screen needs a GOLDEN.png");
                e.golden = path.starts_with("/") ? std::string(path) : folder + std::string(path);
            } else {
                e.reply = ReplyExpectation::Parse(std::string(what));
                if (!e.reply)
                    out.errors.push_back(std::to_string(lineNumber) +
                                         ": expect needs ack, nak, none, hex bytes (?? for any "
                                         "byte) or screen GOLDEN.png");
            }
            if (commands == 0)
                out.errors.push_back(std::to_string(lineNumber) +
                                     ": an expect line goes after a command");
            out.expectations.push_back(std::move(e));
            commandsBefore.push_back(commands);
            // Blank for the assembler, so its line numbers stay those of the file.
        } else {
            out.text.append(line);
            if (!CommandPart(line).empty())
                ++commands;
        }
        if (end == std::string_view::npos)
            break;
        out.text += '\n';
        from = end + 1;
    }
    out.commandLines = commands;
    // Kept as the command counts until PlaceExpectations turns them into addresses.
    for (std::size_t i = 0; i < out.expectations.size(); ++i)
        out.expectations[i].endAddress = commandsBefore[i];
    return out;
}

std::optional<std::string> PlaceExpectations(ScriptTextExpectations& script,
                                             std::span<const Byte> object, int deviceClass) {
    if (script.expectations.empty())
        return std::nullopt;
    const ScriptListing listing = ListScript(object, deviceClass);
    // Listing lines with a negative address are not commands and are left out of the count.
    std::vector<long> starts;
    for (const ListingLine& line : listing.lines)
        if (line.address >= 0)
            starts.push_back(line.address);
    if (static_cast<long>(starts.size()) != script.commandLines)
        return "the text has " + std::to_string(script.commandLines) +
               " command lines and the script object " + std::to_string(starts.size()) +
               " commands; expect lines need one command a line (no raw bytes lines that hold "
               "several)";
    // The command counted n-th ends where the next one starts (the last: at the end).
    for (ScriptExpectation& e : script.expectations) {
        // The count is also the index of the following command, as starts is 0-based. With starts
        // 0, 2, 9 and 12 bytes in all, n = 1 gives 2 and n = 3 gives 12. The count is overwritten
        // here, so a second call on the same script would take addresses for counts.
        const long n = e.endAddress;
        if (n < 1 || n > static_cast<long>(starts.size()))
            return "line " + std::to_string(e.line) +
                   ": the expect line's command is not in the script object as a command of "
                   "its own";
        e.endAddress = n < static_cast<long>(starts.size()) ? starts[static_cast<std::size_t>(n)]
                                                            : static_cast<long>(object.size());
    }
    return std::nullopt;
}

} // namespace q7
