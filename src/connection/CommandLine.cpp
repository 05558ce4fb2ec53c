/*
 * Turns argv into a CommandLineOptions value and builds the usage text. ParseCommandLine lets
 * ExtendedLayoutRequested judge the first argument, then walks the rest with an index that the
 * value reader also advances. Problems go into the error field and nothing is printed here. The
 * usage takes its speeds from kSpeedTable, so it follows changes to that table.
 */
#include "connection/CommandLine.h"

#include "connection/SpeedTable.h"

namespace q7 {

bool ExtendedLayoutRequested(std::span<const std::string_view> arguments) {
    if (arguments.size() < 2)
        return false;
    constexpr std::string_view kAll = "ALL";
    const std::string_view first = arguments[1];
    if (first.size() != kAll.size())
        return false;
    for (std::size_t i = 0; i < kAll.size(); ++i) {
        const char c = first[i];
        // Folds ASCII letters by hand, so the result does not depend on the locale.
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != kAll[i])
            return false;
    }
    return true;
}

} // namespace q7

namespace q7 {

CommandLineOptions ParseCommandLine(std::span<const std::string_view> arguments) {
    CommandLineOptions o;
    o.extended = ExtendedLayoutRequested(arguments);
    bool speedGiven = false;
    // ALL is skipped only in first place; further on it ends up as an unknown argument.
    for (std::size_t i = o.extended ? 2 : 1; i < arguments.size(); ++i) {
        std::string_view a = arguments[i];
        std::string_view value;
        bool hasValue = false;
        // Splits at the first '=' only, so --port=a=b gives the value a=b. A short option such as
        // -h=1 stays whole and is not recognised.
        if (const std::size_t eq = a.find('=');
            a.starts_with("--") && eq != std::string_view::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasValue = true;
        }
        // Without an inline value the next argument is consumed whatever it looks like, so "--port
        // --help" makes --help the port name. An inline empty value counts as given, which is why
        // --port tests for an empty name afterwards.
        const auto take = [&](std::string& into) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    o.error = std::string(a) + " needs a value";
                    return false;
                }
                value = arguments[++i];
            }
            into = std::string(value);
            return true;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version" || a == "-v") {
            o.version = true;
        } else if (a == "--port") {
            if (!take(o.port))
                return o;
            if (o.port.empty()) {
                o.error = "--port needs a port name";
                return o;
            }
        } else if (a == "--speed") {
            if (!take(o.speed))
                return o;
            speedGiven = true;
            // A baud of 0 is the sign of an entry that is not in the list.
            if (SpeedFromEntry(o.speed).baud == 0) {
                o.error = "--speed: not an entry of the speed list: " + o.speed;
                return o;
            }
        } else if (o.error.empty()) {
            // Kept going: a --help further on still prints the usage.
            o.error = "unknown argument: " + std::string(arguments[i]);
        }
    }
    // Checked after the loop because --speed may stand before --port.
    if (speedGiven && o.port.empty() && o.error.empty())
        o.error = "--speed needs --port";
    return o;
}

std::string CommandLineUsage(std::string_view program) {
    std::string speeds;
    for (const SpeedEntry& entry : kSpeedTable) {
        if (!speeds.empty())
            speeds += ", ";
        speeds += entry.text;
    }
    return "Usage: " + std::string(program) +
           " [ALL] [--port PORT [--speed SPEED]] [--help] [--version]\n"
           "  ALL            the extended layout with the test controls (first argument)\n"
           "  --port PORT    open PORT at start: a device path or \"No Display\"\n"
           "  --speed SPEED  the speed to open at (default: the speed of the last successful\n"
           "                 Open, as serial tools keep it; 9600 the first time): " +
           speeds +
           "\n"
           "  --help         print this and end\n"
           "  --version      print the version and end\n";
}

} // namespace q7
