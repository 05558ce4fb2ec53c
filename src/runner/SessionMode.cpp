/*
 * Serves a conversation in JSON lines: a request line gets one reply line, a blank line none.
 * RunSession reads and bounds the lines, and SessionReply parses one and chooses its way: close
 * and screen are answered on the spot, while other ops become a RunnerStep in StepOfRequest, have
 * their files checked and go to RunStep. All requests share one StepContext and one StepLog, so
 * what a step changes there is what the next one finds. A refused request or a failed step is
 * answered with "ok" false and the loop goes on until close or the end of input.
 */
#include "runner/SessionMode.h"

#include "diagnostics/PacketEcho.h"
#include "link/Bytes.h"
#include "runner/ScreenCompare.h"
#include "sim/Bmp.h"
#include "json/Json.h"

namespace q7 {

namespace {

using Kind = RunnerStep::Kind;

constexpr long long kEchoPacketDefaultSize = kEchoPacketDefault;

JsonValue Error(std::string message) {
    JsonValue reply;
    reply.Set("ok", false).Set("error", std::move(message));
    return reply;
}

// A request's members as a step, or the reason it is not one.
struct Request {
    // Empty when the request was refused; error then holds the reason.
    std::optional<RunnerStep> step;
    std::string error;
};

Request Refuse(std::string error) {
    return {std::nullopt, std::move(error)};
}

// An empty string is refused like a missing one. The error is written only on failure, so callers
// pass one string to several calls and test the results afterwards; the last failure's text is the
// one reported.
std::optional<std::string> Text(const JsonValue& r, const char* name, std::string& error) {
    std::optional<std::string> v = r.StringMember(name);
    if (!v || v->empty())
        error = std::string("needs \"") + name + "\" (a string)";
    return v && !v->empty() ? v : std::nullopt;
}

// A value outside min to max is refused, not clamped, and the message names both bounds.
std::optional<long long> Whole(const JsonValue& r, const char* name, long long min, long long max,
                               std::string& error) {
    std::optional<long long> v = r.IntegerMember(name, min, max);
    if (!v)
        error = std::string("needs \"") + name + "\" (a whole number from " + std::to_string(min) +
                " to " + std::to_string(max) + ")";
    return v;
}

// Optional members keep their defaults when absent, and refuse a value of the wrong kind.
bool OptionalBool(const JsonValue& r, const char* name, bool& out, std::string& error) {
    const JsonValue* v = r.Find(name);
    if (!v)
        return true;
    if (!v->IsBool()) {
        error = std::string("\"") + name + "\" must be true or false";
        return false;
    }
    out = v->AsBool();
    return true;
}

// When the member is absent or refused, out keeps the value the caller put there, which is how
// defaults are given.
bool OptionalWhole(const JsonValue& r, const char* name, long long min, long long max,
                   long long& out, std::string& error) {
    if (!r.Find(name))
        return true;
    const std::optional<long long> v = Whole(r, name, min, max, error);
    if (!v)
        return false;
    out = *v;
    return true;
}

// Masks are appended one by one, so a refusal may leave compare partly filled; the caller then
// drops the whole step.
bool CompareMembers(const JsonValue& r, CompareOptions& compare, std::string& error) {
    long long tolerance = compare.tolerance;
    if (!OptionalWhole(r, "tolerance", 0, 255, tolerance, error) ||
        !OptionalWhole(r, "max_diff_pixels", 0, (1LL << 40), compare.maxDiffPixels, error))
        return false;
    compare.tolerance = static_cast<int>(tolerance);
    const JsonValue* masks = r.Find("masks");
    if (!masks)
        return true;
    const char* form = "\"masks\" must be a list of [x, y, w, h] in pixels";
    if (!masks->IsArray()) {
        error = form;
        return false;
    }
    for (const JsonValue& m : masks->Items()) {
        if (!m.IsArray() || m.Items().size() != 4) {
            error = form;
            return false;
        }
        long long v[4] = {};
        for (int k = 0; k < 4; ++k) {
            const JsonValue& n = m.Items()[static_cast<std::size_t>(k)];
            // A position may be 0 but a width or height must be at least 1. The upper limit is
            // tested before the cast, since converting a double too large for long long is
            // undefined. Casting there and back catches fractions: 2.5 becomes 2 and no longer
            // equals itself.
            if (!n.IsNumber() || n.AsNumber() < (k < 2 ? 0 : 1) || n.AsNumber() > 100000 ||
                static_cast<double>(static_cast<long long>(n.AsNumber())) != n.AsNumber()) {
                error = form;
                return false;
            }
            v[k] = static_cast<long long>(n.AsNumber());
        }
        compare.masks.push_back(PixelRect{static_cast<int>(v[0]), static_cast<int>(v[1]),
                                          static_cast<int>(v[2]), static_cast<int>(v[3])});
    }
    return true;
}

bool FatMembers(const JsonValue& r, FatTransferOptions& fat, std::string& error) {
    long long block = fat.block;
    // The request speaks of a single ack and the options of a double one, so the value is inverted
    // on the way in and again on the way out. An absent "single_ack" thus keeps the default of
    // doubleAck.
    bool singleAck = !fat.doubleAck;
    if (!OptionalWhole(r, "block", 0, 50, block, error) ||
        !OptionalBool(r, "append", fat.append, error) ||
        !OptionalBool(r, "single_ack", singleAck, error) ||
        !OptionalBool(r, "log_all", fat.logAll, error))
        return false;
    fat.block = static_cast<int>(block);
    fat.doubleAck = !singleAck;
    return true;
}

// NOLINTNEXTLINE(readability-function-size): one branch per request op, as the ops are listed
Request StepOfRequest(const JsonValue& r, const std::string& op) {
    // The helpers leave their reason here for Refuse to pass on.
    std::string e;
    if (op == "send") {
        const auto hex = Text(r, "hex", e);
        if (!hex)
            return Refuse(e);
        auto bytes = ParseHexBytes(*hex);
        if (!bytes)
            return Refuse("\"hex\" is not a command in hex: " + *hex);
        RunnerStep step{Kind::Send, std::move(*bytes), {}};
        if (const JsonValue* expect = r.Find("expect")) {
            if (!expect->IsString())
                return Refuse("\"expect\" must be ack, nak, none or hex bytes");
            // A malformed expectation is refused here, before any byte of the command is sent.
            step.expect = ReplyExpectation::Parse(expect->AsString());
            if (!step.expect)
                return Refuse("\"expect\": not ack, nak, none or hex bytes (?? for any byte): " +
                              expect->AsString());
        }
        return {std::move(step), {}};
    }
    if (op == "script") {
        const auto path = Text(r, "path", e);
        if (!path)
            return Refuse(e);
        return {RunnerStep{Kind::Script, {}, *path}, {}};
    }
    if (op == "expect_screen") {
        const auto golden = Text(r, "golden", e);
        if (!golden)
            return Refuse(e);
        RunnerStep step{Kind::ExpectScreen, {}, *golden};
        if (!CompareMembers(r, step.compare, e) || !OptionalBool(r, "update", step.updateGolden, e))
            return Refuse(e);
        // Absent is allowed, but a member that is present must be a non-empty string, hence Find
        // before Text.
        if (r.Find("artifacts")) {
            const auto artifacts = Text(r, "artifacts", e);
            if (!artifacts)
                return Refuse(e);
            step.artifacts = *artifacts;
        }
        return {std::move(step), {}};
    }
    if (op == "write_sectors" || op == "read_sectors") {
        // Both members are read before either is tested, so when both are wrong the reply speaks
        // of the sector.
        const auto path = Text(r, "path", e);
        const auto sector = Whole(r, "sector", 0, 0xFFFFFF, e);
        if (!path || !sector)
            return Refuse(e);
        RunnerStep step{op == "write_sectors" ? Kind::WriteSectors : Kind::ReadSectors, {}, *path};
        step.sector = *sector;
        // Only reading takes a count; in a write request the member is not looked at.
        if (op == "read_sectors") {
            const auto count = Whole(r, "count", 1, 0xFFFFFF, e);
            if (!count)
                return Refuse(e);
            step.count = *count;
        }
        return {std::move(step), {}};
    }
    if (op == "fat_write" || op == "fat_read") {
        const auto name = Text(r, "name", e);
        const auto path = Text(r, "path", e);
        if (!name || !path)
            return Refuse(e);
        RunnerStep step{op == "fat_write" ? Kind::FatWrite : Kind::FatRead, {}, *path};
        step.cardName = *name;
        if (!FatMembers(r, step.fat, e))
            return Refuse(e);
        return {std::move(step), {}};
    }
    if (op == "screen_to_module" || op == "screen_from_module")
        return {RunnerStep{op == "screen_to_module" ? Kind::ScreenToModule : Kind::ScreenFromModule,
                           {},
                           {}},
                {}};
    if (op == "diagnostic") {
        const auto what = Text(r, "what", e);
        if (!what)
            return Refuse(e);
        if (*what != "csd" && *what != "stack" && *what != "rc" && *what != "touch")
            return Refuse("\"what\": not csd, stack, rc or touch: " + *what);
        RunnerStep step{Kind::Diagnostic, {}, {}};
        step.what = *what;
        return {std::move(step), {}};
    }
    if (op == "test") {
        const auto what = Text(r, "what", e);
        if (!what)
            return Refuse(e);
        // The command line's form is rebuilt here: a count of 20 appends "=20" to the name, while
        // "append" stands alone. Apart from "append", the name is not checked here but left to the
        // argument parser.
        std::string form = *what;
        if (form != "append") {
            const auto count = Whole(r, "count", 1, 50000, e);
            if (!count)
                return Refuse(e);
            form += "=" + std::to_string(*count);
        }
        // The command line's bounds, in one place.
        const RunnerParse parsed = ParseRunnerArguments({"--test", form});
        if (!parsed.options)
            return Refuse(parsed.error);
        // The arguments ask for one step, so only the front of the parsed list is taken; the other
        // parsed options are dropped and the session keeps those it was started with.
        return {parsed.options->steps.front(), {}};
    }
    // The rest take the command line's forms, so that their bounds live in one place.
    std::vector<std::string> args;
    if (op == "echo_test") {
        const auto packets = Whole(r, "packets", 1, 1000000, e);
        // Packets 500 with size 20 gives "500:20". Without a size the default is written out, so
        // the argument has both parts either way.
        long long size = kEchoPacketDefaultSize;
        if (!packets || !OptionalWhole(r, "size", 0, 100, size, e))
            return Refuse(e);
        args = {"--echo-test", std::to_string(*packets) + ":" + std::to_string(size)};
    } else if (op == "dir") {
        std::string pattern = "*";
        if (r.Find("pattern")) {
            const auto p = Text(r, "pattern", e);
            if (!p)
                return Refuse(e);
            pattern = *p;
        }
        args = {"--dir", pattern};
    } else if (op == "picture") {
        const auto path = Text(r, "path", e);
        // These defaults are written into the arguments in full: a request with only a path gives
        // --at 0,0, --size 20,50 and --image 1.
        long long x = 0, y = 0, w = 20, h = 50, image = 1;
        if (!path || !OptionalWhole(r, "x", 0, 65535, x, e) ||
            !OptionalWhole(r, "y", 0, 65535, y, e) || !OptionalWhole(r, "width", 1, 65535, w, e) ||
            !OptionalWhole(r, "height", 1, 65535, h, e) ||
            !OptionalWhole(r, "image", 1, 1000000, image, e))
            return Refuse(e);
        args = {"--picture", *path,
                "--at",      std::to_string(x) + "," + std::to_string(y),
                "--size",    std::to_string(w) + "," + std::to_string(h),
                "--image",   std::to_string(image)};
    } else if (op == "init_usd") {
        args = {"--init-usd"};
    } else if (op == "flash_page") {
        const auto page = Whole(r, "page", 0, 255, e);
        const auto path = Text(r, "path", e);
        if (!page || !path)
            return Refuse(e);
        args = {"--flash-page", std::to_string(*page) + "=" + *path};
    } else if (op == "erase_flash") {
        // The number has no default, so an erase request without it is refused. Only its range is
        // checked here.
        const auto confirm = Whole(r, "confirm", 0, 255, e);
        if (!confirm)
            return Refuse(e);
        args = {"--erase-flash", std::to_string(*confirm)};
    } else if (op == "macro") {
        const auto name = Text(r, "name", e);
        if (!name)
            return Refuse(e);
        std::string form = *name;
        // Either coordinate demands the other, so x alone is refused. A percent is looked at only
        // when neither is present. With x 10 and y 20 the form ends in "=10,20"; with neither x, y
        // nor percent it is the bare name.
        if (r.Find("x") || r.Find("y")) {
            const auto x = Whole(r, "x", 0, 500, e);
            const auto y = Whole(r, "y", 0, 500, e);
            if (!x || !y)
                return Refuse(e);
            form += "=" + std::to_string(*x) + "," + std::to_string(*y);
        } else if (r.Find("percent")) {
            const auto percent = Whole(r, "percent", 0, 100, e);
            if (!percent)
                return Refuse(e);
            form += "=" + std::to_string(*percent);
        }
        args = {"--macro", form};
    } else {
        return Refuse("unknown op: " + op);
    }
    // Every op that gets this far has filled args; an unknown one has already been refused.
    const RunnerParse parsed = ParseRunnerArguments(args);
    if (!parsed.options)
        return Refuse(parsed.error);
    return {parsed.options->steps.front(), {}};
}

// Writes the panel's present picture to one or both files. It does not go through RunStep, so it
// neither sends a command nor adds a step to the log. The PNG comes first, and it stays on disk if
// the BMP then fails.
JsonValue ScreenReply(StepContext& c, const JsonValue& r) {
    const auto png = r.StringMember("png");
    const auto bmp = r.StringMember("bmp");
    if ((!png || png->empty()) && (!bmp || bmp->empty()))
        return Error("needs \"png\" or \"bmp\" (a file to write the screen to)");
    if (png && !png->empty()) {
        // A null images means no PNG support, which is an error only when a PNG was asked for.
        if (!c.images)
            return Error("PNG pictures are not available in this build");
        if (const Status written = c.images->WritePng(*png, ImageOfPanel(c.panel)); !written)
            return Error(written.Message());
    }
    if (bmp && !bmp->empty())
        if (const Status written = WriteBmpFile(*bmp, c.panel); !written)
            return Error(written.Message());
    JsonValue reply;
    reply.Set("ok", true).Set("width", c.panel.Width()).Set("height", c.panel.Height());
    return reply;
}

} // namespace

// Answers one request and sets close only for the close op, so every error reply leaves the
// session running. The checks run from the outside in: valid JSON, an object, an op, the op's
// members, the files, and only then the step itself.
JsonValue SessionReply(StepContext& context, StepLog& log, std::string_view line, bool& close) {
    close = false;
    const JsonParse parsed = ParseJson(line);
    if (!parsed.value)
        return Error("not JSON: " + parsed.error);
    const JsonValue& request = *parsed.value;
    if (!request.IsObject())
        return Error("a request is a JSON object with an \"op\"");
    const std::optional<std::string> op = request.StringMember("op");
    if (!op)
        return Error("a request needs \"op\" (a string)");
    if (*op == "close") {
        close = true;
        JsonValue reply;
        reply.Set("ok", true);
        return reply;
    }
    if (*op == "screen")
        return ScreenReply(context, request);
    const Request asked = StepOfRequest(request, *op);
    if (!asked.step)
        return Error(*op + ": " + asked.error);
    // A session's steps are not known when the link is opened, so their files are checked request
    // by request. A problem is answered before RunStep begins the step in the log.
    if (const std::optional<std::string> problem = CheckStepFiles({*asked.step}))
        return Error(*problem);
    const StepResult result = RunStep(context, log, *asked.step);
    JsonValue reply;
    reply.Set("ok", !result.Failed());
    if (result.Failed())
        reply.Set("error", result.end.failure);
    reply.Set("step", log.StepsRun());
    // The pair goes together: a step with no expected text reports neither member.
    if (!result.end.expected.empty())
        reply.Set("expected", result.end.expected).Set("actual", result.end.actual);
    if (!result.end.artifact.empty())
        reply.Set("diff", result.end.artifact);
    // Only a send has a transaction, so these three members are missing from the replies to other
    // ops.
    if (result.transaction) {
        reply.Set("outcome", Decoderesp(*result.transaction))
            .Set("reply", HexOfBytes(result.transaction->reply))
            .Set("seconds", result.transaction->elapsedSeconds);
    }
    // A listing without lines leaves "lines" out rather than sending an empty array.
    if (asked.step->kind == Kind::Dir && !result.listing.empty()) {
        JsonValue lines = JsonValue::Array();
        for (const std::string& line : result.listing)
            lines.Push(line);
        reply.Set("lines", std::move(lines));
    }
    // Present only when the link dropped under the step: true if it came back in time, false if
    // not. The step counts as failed either way.
    if (result.linkDropped)
        reply.Set("reconnected", result.linkBack);
    // The status is reported, but the session is not ended by it; the client decides whether to go
    // on.
    if (result.exitCode != 0)
        reply.Set("exit", result.exitCode);
    return reply;
}

// Reads requests until close or the end of input, writing each reply before the next line is read,
// so replies come in the order of their requests.
void RunSession(std::istream& in, std::ostream& out, StepContext& context, StepLog& log) {
    std::string line;
    for (;;) {
        // One line at a time, bounded: a client that never sends a newline must not
        // make the runner hold all of its input.
        line.clear();
        bool tooLong = false;
        bool any = false;
        // Kept outside the reading loop, because the code below must tell a line ended by '\n'
        // from one cut off by the end of input. It is an int so that the end-of-input value
        // differs from every byte.
        int c = 0;
        while ((c = in.get()) != std::char_traits<char>::eof()) {
            any = true;
            if (c == '\n')
                break;
            // Bytes past the limit are still read up to the newline but dropped, so the next
            // request starts at its own first byte.
            if (line.size() < kSessionMaxRequestBytes)
                line += static_cast<char>(c);
            else
                tooLong = true;
        }
        // Nothing at all was read, not even a newline; an empty line would have set any.
        if (!any)
            return; // end of input closes
        // Accepts clients that end their lines with CRLF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        // An overlong line is answered even if the part kept is blank, since the dropped part may
        // not have been.
        if (blank && !tooLong) {
            if (c == std::char_traits<char>::eof())
                return;
            continue;
        }
        bool close = false;
        const JsonValue reply =
            tooLong
                ? Error("request longer than " + std::to_string(kSessionMaxRequestBytes) + " bytes")
                : SessionReply(context, log, line, close);
        // Flushed at once, because a client that waits for this reply before its next request
        // would otherwise wait on a full buffer.
        out << WriteJson(reply) << '\n' << std::flush;
        // A last request without a newline is thus still run and answered before the session ends.
        if (close || c == std::char_traits<char>::eof())
            return;
    }
}

} // namespace q7
