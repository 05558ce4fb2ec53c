#include "link/LogExport.h"

namespace q7 {

std::string LogText(const LogModel& model, bool withTimes, std::string_view lineEnd) {
    std::string text;
    for (std::size_t i = 0; i < model.Size(); ++i) {
        if (withTimes) {
            text += TimeOfDayText(model.TimeOfLine(i));
            text += ' ';
        }
        text += model.Line(i);
        text += lineEnd;
    }
    return text;
}

std::string CsvField(std::string_view text) {
    // A plain field goes back unchanged, while a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string LogCsv(const LogModel& model) {
    std::string csv = "time,name,elapsed,command bytes,outcome\r\n";
    for (std::size_t i = 0; i < model.Size(); ++i) {
        // A line without stored fields passes null here, so its last three columns come out empty
        // and the row still has five.
        const LineColumns c = SplitLine(model.Line(i), model.FieldsOfLine(i));
        csv += TimeOfDayText(model.TimeOfLine(i));
        for (std::string_view field : {c.name, c.elapsed, c.bytes, c.outcome}) {
            csv += ',';
            csv += CsvField(field);
        }
        csv += "\r\n";
    }
    return csv;
}

} // namespace q7
