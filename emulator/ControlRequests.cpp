#include "ControlRequests.h"

#include "PngImage.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>

#include <cmath>
#include <optional>

namespace q7emu {
namespace {

QJsonObject Ok() {
    return QJsonObject{{"ok", true}};
}

std::string Text(const QJsonObject& reply) {
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

std::string Error(const std::string& message) {
    return Text(QJsonObject{{"ok", false}, {"error", QString::fromStdString(message)}});
}

// A whole number in [low, high] under key, or a refusal naming the key.
q7::Result<long> Whole(const QJsonObject& request, const char* key, long low, long high) {
    const QJsonValue value = request.value(key);
    const double d = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::floor(d) != d || d < static_cast<double>(low) ||
        d > static_cast<double>(high)) {
        return q7::Fail(std::string("\"") + key + "\" must be a whole number, " +
                        std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<long>(d);
}

q7::Result<bool> Flag(const QJsonObject& request, const char* key) {
    const QJsonValue value = request.value(key);
    if (!value.isBool())
        return q7::Fail(std::string("\"") + key + "\" must be true or false");
    return value.toBool();
}

q7::Result<ByteString> Hex(const QJsonObject& request, const char* key, std::size_t most) {
    const QJsonValue value = request.value(key);
    const QString text = value.toString();
    const auto bad = [&]() -> q7::Result<ByteString> {
        return q7::Fail(std::string("\"") + key + "\" must be hex digits, at most " +
                        std::to_string(most) + " bytes");
    };
    if (!value.isString() || text.size() % 2 != 0 ||
        static_cast<std::size_t>(text.size()) > 2 * most)
        return bad();
    const auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    ByteString bytes;
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return bad();
        bytes.push_back(static_cast<Byte>(high << 4 | low));
    }
    return bytes;
}

// A point on the panel, in its current orientation.
q7::Result<std::pair<int, int>> Point(const QJsonObject& request, const ModuleScreen& screen) {
    const q7::SimPanel& panel = screen.Panel();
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

std::optional<Byte> JoystickButton(const QString& key) {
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

QByteArray Rgb(const q7::SimPanel& panel) {
    QByteArray rgb;
    rgb.reserve(static_cast<qsizetype>(panel.Pixels().size()) * 3);
    for (const q7::PcColor& c : panel.Pixels()) {
        rgb.append(static_cast<char>(c.r));
        rgb.append(static_cast<char>(c.g));
        rgb.append(static_cast<char>(c.b));
    }
    return rgb;
}

// The PNG goes to a temporary file beside the target and is renamed into place, so
// whoever waits for the reply finds the whole file or none.
q7::Status WritePng(const q7::SimPanel& panel, const QString& path) {
    const q7::Result<q7::ByteString> png = EncodePng(panel);
    if (!png)
        return q7::Fail("cannot write " + path.toStdString() + ": " + png.Message());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return q7::Fail("cannot write " + path.toStdString() + ": " +
                        file.errorString().toStdString());
    const auto size = static_cast<qint64>(png->size());
    if (file.write(reinterpret_cast<const char*>(png->data()), size) != size) {
        file.cancelWriting();
        return q7::Fail("cannot write " + path.toStdString() + ": " +
                        file.errorString().toStdString());
    }
    if (!file.commit())
        return q7::Fail("cannot write " + path.toStdString() + ": " +
                        file.errorString().toStdString());
    return q7::Success();
}

std::string Touch(const QString& op, const QJsonObject& request, ControlTarget& target) {
    if (op == "up") {
        target.input.Touch(TouchKind::Release, target.input.TouchX(), target.input.TouchY());
        return Text(Ok());
    }
    const auto at = Point(request, target.screen);
    if (!at)
        return Error(at.Message());
    const auto [x, y] = *at;
    if (op == "touch") {
        target.input.Touch(TouchKind::Press, x, y);
        target.input.Touch(TouchKind::Release, x, y);
    } else {
        target.input.Touch(op == "down" ? TouchKind::Press : TouchKind::Move, x, y);
    }
    return Text(Ok());
}

std::string Fault(const QJsonObject& request, ControlTarget& target) {
    const QJsonValue name = request.value("name");
    if (!name.isString() || name.toString().isEmpty())
        return Error("\"name\" must name a fault");
    const auto on = Flag(request, "on");
    if (!on)
        return Error(on.Message());
    std::string value;
    const QJsonValue given = request.value("value");
    if (given.isString()) {
        value = given.toString().toStdString();
    } else if (given.isDouble()) {
        const double d = given.toDouble();
        if (std::floor(d) != d || d < 0 || d > 1e15)
            return Error("\"value\" must be text or a whole number, 0 or more");
        value = std::to_string(static_cast<long long>(d));
    } else if (!given.isUndefined() && !given.isNull()) {
        return Error("\"value\" must be text or a whole number");
    }
    const q7::Status set =
        target.faults.Set(name.toString().toStdString(), value, *on, target.model.CommandCount());
    if (!set)
        return Error(set.Message());
    target.model.SetFaults(target.faults.Current());
    return Text(Ok());
}

std::string Card(const QString& op, const QJsonObject& request, ControlTarget& target) {
    const auto on = Flag(request, op == "card" ? "inserted" : "on");
    if (!on)
        return Error(on.Message());
    CardState state = target.model.GetCardState();
    (op == "card" ? state.present : state.writeProtected) = *on;
    target.model.SetCardState(state);
    if (target.cardChanged)
        target.cardChanged();
    return Text(Ok());
}

std::string Registers(const QString& op, const QJsonObject& request, ControlTarget& target) {
    ModuleRegisters& registers = target.model.EditRegisters();
    if (op == "card_register") {
        // No bytes: the register read is refused, as with --csd refuse.
        const auto csd = Hex(request, "hex", 16);
        if (!csd)
            return Error(csd.Message());
        registers.csd = *csd;
        return Text(Ok());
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
    std::fill_n(at, ModuleRegisters::kFlashPageBytes, Byte{0xFF});
    std::copy(bytes->begin(), bytes->end(), at);
    return Text(Ok());
}

std::string Screen(const QString& op, const QJsonObject& request, ControlTarget& target) {
    if (!target.screen.HasPanel())
        return Error("this model has no panel");
    const q7::SimPanel& panel = target.screen.Panel();
    QJsonObject reply = Ok();
    if (op == "screenshot") {
        const QJsonValue png = request.value("png");
        if (!png.isString() || png.toString().isEmpty())
            return Error("\"png\" must be a file path");
        const q7::Status written = WritePng(panel, png.toString());
        if (!written)
            return Error(written.Message());
        reply.insert("png", png);
    } else {
        reply.insert("rgb", QString::fromLatin1(Rgb(panel).toBase64()));
    }
    reply.insert("width", panel.Width());
    reply.insert("height", panel.Height());
    return Text(reply);
}

} // namespace

std::string HandleControlRequest(std::string_view line, ControlTarget& target) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(line.data(), static_cast<qsizetype>(line.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error("not JSON: " + parseError.errorString().toStdString());
    if (!document.isObject())
        return Error("a request is a JSON object");
    const QJsonObject request = document.object();
    const QJsonValue opValue = request.value("op");
    if (!opValue.isString())
        return Error("a request needs \"op\"");
    const QString op = opValue.toString();
    if (op == "touch" || op == "down" || op == "move" || op == "up")
        return Touch(op, request, target);
    if (op == "joystick") {
        const auto button = JoystickButton(request.value("key").toString());
        if (!button)
            return Error("\"key\" must be up, down, left, right or press");
        target.input.Joystick(*button, true);
        target.input.Joystick(*button, false);
        return Text(Ok());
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
        QJsonObject reply = Ok();
        reply.insert("commands", static_cast<double>(c.commands));
        reply.insert("bytes_in", static_cast<double>(c.bytesIn));
        reply.insert("bytes_out", static_cast<double>(c.bytesOut));
        reply.insert("last_command", QString::fromStdString(c.lastCommand));
        return Text(reply);
    }
    if (op == "quit") {
        target.quit = true;
        return Text(Ok());
    }
    return Error("unknown op \"" + op.toStdString() + "\"");
}

} // namespace q7emu
