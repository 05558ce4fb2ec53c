/*
 * Turns one request line into one reply line and carries out on the module what it asks.
 * HandleControlRequest parses the JSON and picks a handler by "op"; the handler reads its members
 * through Member, Whole, Flag, Hex or Point, which give either a value or a refusal to send back.
 * Members are checked before the model, the input or the registers are changed. What lasts between
 * requests lives in the objects that ControlTarget refers to, not here.
 */
#include "ControlRequests.h"

#include "Base64.h"
#include "ControlReply.h"
#include "PngImage.h"

#include "link/Bytes.h"
#include "link/WholeFile.h"
#include "json/Json.h"

#include <cmath>
#include <optional>

namespace q7emu {
namespace {

using q7::JsonValue;

// Successful replies start here; a handler may add members before it calls Text.
ControlReply Ok() {
    return ControlReply().Set("ok", true);
}

std::string Error(const std::string& message) {
    return ControlReply().Set("ok", false).Set("error", message).Text();
}

// The member under key; a missing one reads as null.
const JsonValue& Member(const JsonValue& request, const char* key) {
    // Static because a reference to it is returned and must outlive the call.
    static const JsonValue kMissing;
    const JsonValue* value = request.Find(key);
    return value != nullptr ? *value : kMissing;
}

// A whole number in [low, high] under key, or a refusal naming the key.
q7::Result<long> Whole(const JsonValue& request, const char* key, long low, long high) {
    const JsonValue& value = Member(request, key);
    const double d = value.AsNumber();
    // 3.5 fails because its floor is 3. NaN fails as it never equals itself, and infinity passes
    // the floor test but not the range. The cast below therefore gets a value that fits a long.
    if (!value.IsNumber() || std::floor(d) != d || d < static_cast<double>(low) ||
        d > static_cast<double>(high)) {
        return q7::Fail(std::string("\"") + key + "\" must be a whole number, " +
                        std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<long>(d);
}

// Nothing is converted: 1, "true" or a missing member is refused, not read as a flag.
q7::Result<bool> Flag(const JsonValue& request, const char* key) {
    const JsonValue& value = Member(request, key);
    if (!value.IsBool())
        return q7::Fail(std::string("\"") + key + "\" must be true or false");
    return value.AsBool();
}

// The limit counts bytes, so 16 allows 32 digits. An empty string is accepted and gives no bytes,
// which the callers use; a missing member is refused.
q7::Result<ByteString> Hex(const JsonValue& request, const char* key, std::size_t most) {
    const JsonValue& value = Member(request, key);
    const std::string& text = value.AsString();
    const auto bad = [&]() -> q7::Result<ByteString> {
        return q7::Fail(std::string("\"") + key + "\" must be hex digits, at most " +
                        std::to_string(most) + " bytes");
    };
    // Counted in bytes: a character outside ASCII is no digit whatever its length.
    if (!value.IsString() || text.size() % 2 != 0 || text.size() > 2 * most)
        return bad();
    ByteString bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = q7::HexDigitValue(text[i]);
        const int low = q7::HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return bad();
        // "1f" gives 1 and 15, and 1 << 4 | 15 is 31.
        bytes.push_back(static_cast<Byte>(high << 4 | low));
    }
    return bytes;
}

// A point on the panel, in its current orientation.
q7::Result<std::pair<int, int>> Point(const JsonValue& request, const ModuleScreen& screen) {
    const q7::SimPanel& panel = screen.Panel();
    // The last valid point is one less than the size: a panel 240 wide takes x from 0 to 239.
    // Without a panel both coordinates may run from 0 to 65535.
    const long w = screen.HasPanel() ? panel.Width() : 65536;
    const long h = screen.HasPanel() ? panel.Height() : 65536;
    const auto x = Whole(request, "x", 0, w - 1);
    if (!x)
        return q7::Fail(x.Message());
    const auto y = Whole(request, "y", 0, h - 1);
    if (!y)
        return q7::Fail(y.Message());
    return std::pair{static_cast<int>(*x), static_cast<int>(*y)};
}

// Names are matched exactly, in lower case. No value means an unknown key, and the caller words
// the refusal.
std::optional<Byte> JoystickButton(const std::string& key) {
    if (key == "up")
        return kJoystickUp;
    if (key == "down")
        return kJoystickDown;
    if (key == "left")
        return kJoystickLeft;
    if (key == "right")
        return kJoystickRight;
    if (key == "press")
        return kJoystickFire;
    return std::nullopt;
}

// Three bytes a pixel in the order of Pixels(), with no header or padding: 76800 pixels give
// 230400 bytes.
ByteString Rgb(const q7::SimPanel& panel) {
    ByteString rgb;
    rgb.reserve(panel.Pixels().size() * 3);
    for (const q7::PcColor& c : panel.Pixels()) {
        rgb.push_back(c.r);
        rgb.push_back(c.g);
        rgb.push_back(c.b);
    }
    return rgb;
}

// The PNG goes to a temporary file beside the target and is renamed into place, so
// whoever waits for the reply finds the whole file or none.
q7::Status WritePng(const q7::SimPanel& panel, const std::string& path) {
    // Encoding comes first, so a panel that cannot be encoded leaves the target file untouched.
    const q7::Result<q7::ByteString> png = EncodePng(panel);
    if (!png)
        return q7::Fail("cannot write " + path + ": " + png.Message());
    q7::Status written = q7::WriteFileWhole(path, *png);
    if (written)
        return written;
    // The file layer's message names the file already; replies begin in lower case.
    std::string message = written.Message();
    // Only a capital C is changed, so "Cannot" becomes "cannot"; a message with another first
    // letter passes as it is.
    if (!message.empty() && message[0] == 'C')
        message[0] = 'c';
    return q7::Fail(message);
}

std::string Touch(const std::string& op, const JsonValue& request, ControlTarget& target) {
    if (op == "up") {
        // A release carries no point of its own: it happens where the input last was, so "x" and
        // "y" are not read for "up".
        target.input.Touch(TouchKind::Release, target.input.TouchX(), target.input.TouchY());
        return Ok().Text();
    }
    const auto at = Point(request, target.screen);
    if (!at)
        return Error(at.Message());
    const auto [x, y] = *at;
    // A tap is a press and a release at the same point, in that order. A client that wants a drag
    // sends "down", "move" and "up" itself.
    if (op == "touch") {
        target.input.Touch(TouchKind::Press, x, y);
        target.input.Touch(TouchKind::Release, x, y);
    } else {
        // The dispatcher sends four ops here and two are handled above, so whatever is not "down"
        // is "move".
        target.input.Touch(op == "down" ? TouchKind::Press : TouchKind::Move, x, y);
    }
    return Ok().Text();
}

// Switches one fault on or off while the module runs. The value may be text, a number or absent; a
// number becomes text because the switch takes text, so 12 and "12" arrive alike. Whether the name
// is known is left to the switch.
std::string Fault(const JsonValue& request, ControlTarget& target) {
    const JsonValue& name = Member(request, "name");
    if (!name.IsString() || name.AsString().empty())
        return Error("\"name\" must name a fault");
    const auto on = Flag(request, "on");
    if (!on)
        return Error(on.Message());
    std::string value;
    const JsonValue& given = Member(request, "value");
    if (given.IsString()) {
        value = given.AsString();
    } else if (given.IsNumber()) {
        const double d = given.AsNumber();
        // Up to 1e15 a double holds every whole number exactly, so the text has the digits the
        // client sent, and the cast cannot overflow.
        if (std::floor(d) != d || d < 0 || d > 1e15)
            return Error("\"value\" must be text or a whole number, 0 or more");
        value = std::to_string(static_cast<long long>(d));
    } else if (!given.IsNull()) {
        return Error("\"value\" must be text or a whole number");
    }
    const q7::Status set =
        target.faults.Set(name.AsString(), value, *on, target.model.CommandCount());
    if (!set)
        return Error(set.Message());
    // The model gets the new faults only after the switch has accepted the change; a refused one
    // returns above and the model keeps what it had.
    target.model.SetFaults(target.faults.Current());
    return Ok().Text();
}

std::string Card(const std::string& op, const JsonValue& request, ControlTarget& target) {
    const auto on = Flag(request, op == "card" ? "inserted" : "on");
    if (!on)
        return Error(on.Message());
    // The state is copied, one field is changed and the whole is set again, so "write_protect"
    // leaves the card's presence alone and "card" leaves its protection alone.
    CardState state = target.model.GetCardState();
    (op == "card" ? state.present : state.writeProtected) = *on;
    target.model.SetCardState(state);
    // Called after the model has the new state, so a callback that asks the model sees it. It may
    // be empty, and calling an empty std::function would throw.
    if (target.cardChanged)
        target.cardChanged();
    return Ok().Text();
}

std::string Registers(const std::string& op, const JsonValue& request, ControlTarget& target) {
    // A reference into the model: writes below take effect at once. That is why both "page" and
    // "hex" are checked before the first byte of the page is changed.
    ModuleRegisters& registers = target.model.EditRegisters();
    if (op == "card_register") {
        // No bytes: the register read is refused, as with --csd refuse.
        const auto csd = Hex(request, "hex", 16);
        if (!csd)
            return Error(csd.Message());
        registers.csd = *csd;
        return Ok().Text();
    }
    const auto page = Whole(request, "page", 0, ModuleRegisters::kFlashPages - 1);
    if (!page)
        return Error(page.Message());
    const auto bytes = Hex(request, "hex", ModuleRegisters::kFlashPageBytes);
    if (!bytes)
        return Error(bytes.Message());
    // Fewer bytes than a page: the rest of it reads erased.
    const auto at = registers.flash.begin() + static_cast<long>(static_cast<std::size_t>(*page) *
                                                                ModuleRegisters::kFlashPageBytes);
    // The whole page is erased before the copy, so nothing of its old contents stays behind a
    // short one. With 512-byte pages, page 2 starts at byte 1024; "hex" of "0102" leaves 01 02 and
    // then 510 bytes of FF.
    std::fill_n(at, ModuleRegisters::kFlashPageBytes, Byte{0xFF});
    // Hex has limited the bytes to one page, so this cannot run into the next page or past the end
    // of the flash.
    std::copy(bytes->begin(), bytes->end(), at);
    return Ok().Text();
}

// Both ops report the panel's size; "screenshot" leaves the picture in a file and answers its
// path, "screen" carries the pixels in the reply itself.
std::string Screen(const std::string& op, const JsonValue& request, ControlTarget& target) {
    if (!target.screen.HasPanel())
        return Error("this model has no panel");
    const q7::SimPanel& panel = target.screen.Panel();
    ControlReply reply = Ok();
    if (op == "screenshot") {
        const JsonValue& png = Member(request, "png");
        if (!png.IsString() || png.AsString().empty())
            return Error("\"png\" must be a file path");
        const q7::Status written = WritePng(panel, png.AsString());
        if (!written)
            return Error(written.Message());
        reply.Set("png", png.AsString());
    } else {
        reply.Set("rgb", Base64(Rgb(panel)));
    }
    reply.Set("width", panel.Width());
    reply.Set("height", panel.Height());
    return reply.Text();
}

} // namespace

std::string HandleControlRequest(std::string_view line, ControlTarget& target) {
    const q7::JsonParse parsed = q7::ParseJson(line);
    if (!parsed.value)
        return Error("not JSON: " + parsed.error);
    // The request, and the op taken from it below, are references into parsed, which must stay
    // alive until the handler returns.
    const JsonValue& request = *parsed.value;
    if (!request.IsObject())
        return Error("a request is a JSON object");
    const JsonValue& opValue = Member(request, "op");
    if (!opValue.IsString())
        return Error("a request needs \"op\"");
    const std::string& op = opValue.AsString();
    if (op == "touch" || op == "down" || op == "move" || op == "up")
        return Touch(op, request, target);
    if (op == "joystick") {
        const auto button = JoystickButton(Member(request, "key").AsString());
        if (!button)
            return Error("\"key\" must be up, down, left, right or press");
        // One request is a full press: the button goes down and comes up again before the reply.
        target.input.Joystick(*button, true);
        target.input.Joystick(*button, false);
        return Ok().Text();
    }
    if (op == "screenshot" || op == "screen")
        return Screen(op, request, target);
    if (op == "fault")
        return Fault(request, target);
    if (op == "card" || op == "write_protect")
        return Card(op, request, target);
    if (op == "flash_page" || op == "card_register")
        return Registers(op, request, target);
    if (op == "counters") {
        const LineCounters& c = target.counters;
        ControlReply reply = Ok();
        // JSON numbers are doubles here; counts stay exact up to 2 to the power of 53.
        reply.Set("commands", static_cast<double>(c.commands));
        reply.Set("bytes_in", static_cast<double>(c.bytesIn));
        reply.Set("bytes_out", static_cast<double>(c.bytesOut));
        reply.Set("last_command", c.lastCommand);
        return reply.Text();
    }
    if (op == "quit") {
        // Only the flag is set. The caller has to look at it after sending the reply and end the
        // run.
        target.quit = true;
        return Ok().Text();
    }
    return Error("unknown op \"" + op + "\"");
}

} // namespace q7emu
