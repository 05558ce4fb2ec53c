// The control requests against a module with its screen, its panel input and its
// faults, as the emulator wires them; each request's happy path and malformed forms.
#include "ControlRequests.h"
#include "Base64.h"
#include "EmulatorOptions.h"

#include "q7test/ByteLists.h"
#include "q7test/TempDir.h"

#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using q7test::B;
using q7test::Cat;

using q7::Byte;
using q7::ByteString;

const ByteString kVersion = {0x01, 0x01, 0x12, 0x24, 0x32};

struct Controlled : testing::Test {
    const q7emu::ModuleProfile& profile = *q7emu::FindProfile("vireon-240x320");
    q7emu::ModuleModel model{profile};
    q7emu::ModuleScreen screen{profile, ""};
    q7emu::PanelInput input;
    q7emu::FaultSwitch faults{{}, {}, 0};
    q7emu::LineCounters counters;
    int cardChanges = 0;
    q7emu::ControlTarget target{model, screen, input, faults, counters, [this] { ++cardChanges; }};

    Controlled() {
        model.SetPanelInput(&input);
        model.SetCommandHook([this](std::span<const Byte> command, ByteString& reply) {
            screen.Handle(command, reply);
        });
    }
    QJsonObject Ask(const std::string& request) {
        const std::string reply = q7emu::HandleControlRequest(request, target);
        EXPECT_EQ(reply.find('\n'), std::string::npos) << reply;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
        EXPECT_TRUE(document.isObject()) << reply;
        return document.object();
    }
    void ExpectOk(const std::string& request) {
        const QJsonObject reply = Ask(request);
        EXPECT_TRUE(reply.value("ok").toBool())
            << request << ": " << reply.value("error").toString().toStdString();
    }
    // Refused with an error text that contains `says`.
    void ExpectRefused(const std::string& request, const std::string& says) {
        const QJsonObject reply = Ask(request);
        EXPECT_EQ(reply.value("ok"), QJsonValue(false)) << request;
        EXPECT_NE(reply.value("error").toString().toStdString().find(says), std::string::npos)
            << request << ": " << reply.value("error").toString().toStdString();
    }
    // The replies of whole commands sent by the terminal.
    std::vector<ByteString> Send(const ByteString& bytes) {
        std::vector<ByteString> replies;
        for (auto& unit : model.Receive(bytes))
            replies.push_back(unit.held ? B("held") : unit.reply);
        return replies;
    }
    ByteString One(const ByteString& command) {
        const auto replies = Send(command);
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? ByteString{} : replies[0];
    }
};

TEST_F(Controlled, RequestsThatAreNoRequestsAreRefused) {
    ExpectRefused("not json", "not JSON");
    ExpectRefused("[1,2]", "JSON object");
    ExpectRefused(R"({"x":1})", "\"op\"");
    ExpectRefused(R"({"op":7})", "\"op\"");
    ExpectRefused(R"({"op":"dance"})", "unknown op \"dance\"");
}

// Clients compare and cut reply lines: members in name order, strings escaped only where
// JSON needs it (control characters, quotes, backslashes), everything else as sent.
struct ReplyCase {
    const char* name;
    std::string request;
    std::string reply;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

struct ReplyTexts : Controlled, testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTexts, AreTheLinesClientsRead) {
    EXPECT_EQ(q7emu::HandleControlRequest(GetParam().request, target), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ReplyTexts,
    testing::Values(
        ReplyCase{"Done", R"({"op":"up"})", R"({"ok":true})"},
        ReplyCase{"NotAnObject", "[1,2]", R"({"error":"a request is a JSON object","ok":false})"},
        ReplyCase{"NoOp", R"({"x":1})", R"({"error":"a request needs \"op\"","ok":false})"},
        ReplyCase{"EscapedEcho", "{\"op\":\"d\\\"a\\\\b\\n\\t\\u0001\\u001f\\u007f/\xC3\xA9\"}",
                  "{\"error\":\"unknown op \\\"d\\\"a\\\\b\\n\\t\\u0001\\u001f\x7F/\xC3\xA9\\\"\","
                  "\"ok\":false}"},
        ReplyCase{"PairedSurrogates", R"({"op":"\ud83d\ude00"})",
                  "{\"error\":\"unknown op \\\"\xF0\x9F\x98\x80\\\"\",\"ok\":false}"},
        ReplyCase{"WholeNumbersInAnyForm", R"({"op":"touch","x":5.0,"y":1e1})", R"({"ok":true})"},
        ReplyCase{"NegativeZero", R"({"op":"touch","x":-0,"y":5})", R"({"ok":true})"},
        ReplyCase{"OffThePanel", R"({"op":"touch","x":1.5,"y":5})",
                  R"({"error":"\"x\" must be a whole number, 0 to 239","ok":false})"},
        ReplyCase{"FaultNameEchoed", R"({"op":"fault","name":"gremlins\u0002","on":true})",
                  R"({"error":"unknown fault \"gremlins\u0002\"","ok":false})"},
        ReplyCase{"FaultValueNotWhole", R"({"op":"fault","name":"drop","value":1.5,"on":true})",
                  R"({"error":"\"value\" must be text or a whole number, 0 or more","ok":false})"},
        ReplyCase{"FaultValueOfNoKind", R"({"op":"fault","name":"drop","value":true,"on":true})",
                  R"({"error":"\"value\" must be text or a whole number","ok":false})"},
        ReplyCase{"FaultValueNull", R"({"op":"fault","name":"drop","value":null,"on":false})",
                  R"({"ok":true})"},
        ReplyCase{"FlagNotBool", R"({"op":"card","inserted":1})",
                  R"({"error":"\"inserted\" must be true or false","ok":false})"},
        ReplyCase{"HexOutsideAscii", "{\"op\":\"flash_page\",\"page\":3,\"hex\":\"0\xC3\xA9\"}",
                  R"({"error":"\"hex\" must be hex digits, at most 512 bytes","ok":false})"},
        ReplyCase{"Counters", R"({"op":"counters"})",
                  R"({"bytes_in":0,"bytes_out":0,"commands":0,"last_command":"","ok":true})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controlled, ATouchAnswersTheCommandWaitingForIt) {
    EXPECT_EQ(One(B({'o', 0x00})), B("held")); // wait for any touch
    // Off the panel, or not whole numbers: the command goes on waiting.
    ExpectRefused(R"({"op":"touch","x":240,"y":5})", "\"x\" must be a whole number, 0 to 239");
    ExpectRefused(R"({"op":"touch","x":5,"y":-1})", "\"y\"");
    ExpectRefused(R"({"op":"touch","x":1.5,"y":5})", "\"x\"");
    ExpectRefused(R"({"op":"touch","x":"5","y":5})", "\"x\"");
    ExpectRefused(R"({"op":"down","x":5})", "\"y\"");
    EXPECT_FALSE(model.HeldReply(false));
    ExpectOk(R"({"op":"touch","x":10,"y":300})");
    EXPECT_EQ(model.HeldReply(false), B({0, 10, 0x01, 0x2C}));
}

TEST_F(Controlled, TheTouchsPartsAnswerTheWaitsForEach) {
    EXPECT_EQ(One(B({'o', 0x01})), B("held")); // a press
    ExpectOk(R"({"op":"down","x":1,"y":2})");
    EXPECT_EQ(model.HeldReply(false), B({0, 1, 0, 2}));
    EXPECT_EQ(One(B({'o', 0x03})), B("held")); // a move
    ExpectOk(R"({"op":"move","x":3,"y":4})");
    EXPECT_EQ(model.HeldReply(false), B({0, 3, 0, 4}));
    EXPECT_EQ(One(B({'o', 0x02})), B("held")); // the release, where the touch was last
    ExpectOk(R"({"op":"up"})");
    EXPECT_EQ(model.HeldReply(false), B({0, 3, 0, 4}));
}

TEST_F(Controlled, AJoystickPressAnswersTheWaitForIt) {
    EXPECT_EQ(One(B({'J', 0x0F})), B("held")); // a press and its release
    ExpectRefused(R"({"op":"joystick","key":"sideways"})", "\"key\"");
    ExpectRefused(R"({"op":"joystick"})", "\"key\"");
    EXPECT_FALSE(model.HeldReply(false));
    ExpectOk(R"({"op":"joystick","key":"right"})");
    EXPECT_EQ(model.HeldReply(false), B({q7emu::kJoystickRight}));
    EXPECT_EQ(input.JoystickState(), 0); // released again
}

TEST_F(Controlled, AScreenshotIsWholeWhenTheReplyComes) {
    One(B({'B', 0xF8, 0x00}));                                                 // a red background
    One(B({'L', 0x00, 0x00, 0x00, 0x00, 0x00, 0xEF, 0x01, 0x3F, 0x07, 0xE0})); // a green line
    const q7test::TempDir dir;
    const std::string path = dir.File("shot.png");
    const std::string request = R"({"op":"screenshot","png":")" + path + "\"}";
    EXPECT_EQ(q7emu::HandleControlRequest(request, target),
              R"({"height":320,"ok":true,"png":")" + path + R"(","width":240})");
    const QJsonObject reply = Ask(request);
    ASSERT_TRUE(reply.value("ok").toBool()) << reply.value("error").toString().toStdString();
    EXPECT_EQ(reply.value("png").toString().toStdString(), path);
    EXPECT_EQ(reply.value("width").toInt(), 240);
    EXPECT_EQ(reply.value("height").toInt(), 320);
    const QImage image(QString::fromStdString(path));
    ASSERT_EQ(image.size(), QSize(240, 320));
    // Every pixel as the panel has it, the line's as well as the background's.
    int differing = 0;
    int colours = 0;
    const q7::PcColor first = screen.Panel().At(0, 0);
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 240; ++x) {
            const q7::PcColor c = screen.Panel().At(x, y);
            differing += image.pixel(x, y) != qRgb(c.r, c.g, c.b) ? 1 : 0;
            colours += c == first ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(colours, 0);                                        // the line is there to be seen
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"shot.png"}); // no temporary left

    ExpectRefused(R"({"op":"screenshot","png":5})", "\"png\"");
    ExpectRefused(R"({"op":"screenshot"})", "\"png\"");
    ExpectRefused(R"({"op":"screenshot","png":")" + dir.File("none/shot.png") + "\"}",
                  "cannot write");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"shot.png"});
}

TEST_F(Controlled, TheScreenComesAsRgbBytes) {
    One(B({'B', 0x07, 0xE0}));
    const QJsonObject reply = Ask(R"({"op":"screen"})");
    ASSERT_TRUE(reply.value("ok").toBool());
    const QByteArray rgb = QByteArray::fromBase64(reply.value("rgb").toString().toLatin1());
    ASSERT_EQ(rgb.size(), 240 * 320 * 3);
    // The base64 of every pixel, padded as any decoder expects.
    QByteArray pixels;
    for (const q7::PcColor& c : screen.Panel().Pixels())
        pixels.append(static_cast<char>(c.r))
            .append(static_cast<char>(c.g))
            .append(static_cast<char>(c.b));
    EXPECT_EQ(q7emu::HandleControlRequest(R"({"op":"screen"})", target),
              R"({"height":320,"ok":true,"rgb":")" + pixels.toBase64().toStdString() +
                  R"(","width":240})");
    const q7::PcColor last = screen.Panel().At(239, 319);
    EXPECT_EQ(static_cast<Byte>(rgb[rgb.size() - 3]), last.r);
    EXPECT_EQ(static_cast<Byte>(rgb[rgb.size() - 2]), last.g);
    EXPECT_EQ(static_cast<Byte>(rgb[rgb.size() - 1]), last.b);

    q7emu::ModuleScreen blind(*q7emu::FindProfile("sorva-4"), "");
    q7emu::ControlTarget noPanel{model, blind, input, faults, counters, nullptr};
    const std::string refused = q7emu::HandleControlRequest(R"({"op":"screen"})", noPanel);
    EXPECT_NE(refused.find("this model has no panel"), std::string::npos) << refused;
}

// Panels whose bytes do not come in threes end in padding.
TEST(Base64, PadsTheLastBytes) {
    const ByteString bytes = B("foobar");
    const char* expected[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (std::size_t n = 0; n <= bytes.size(); ++n)
        EXPECT_EQ(q7emu::Base64(std::span(bytes.data(), n)), expected[n]) << n;
    const ByteString high = {0xFF, 0xFE, 0x00, 0xFB};
    EXPECT_EQ(q7emu::Base64(high), "//4A+w==");
}

TEST_F(Controlled, LineFaultsGoOnAndOff) {
    ExpectOk(R"({"op":"fault","name":"nak","on":true})");
    EXPECT_EQ(One(B({'V', 0})), B({0x15}));
    ExpectOk(R"({"op":"fault","name":"nak","on":false})");
    EXPECT_EQ(One(B({'V', 0})), kVersion);
    ExpectOk(R"({"op":"fault","name":"garbage","on":true})");
    EXPECT_NE(One(B({'E'})), B({0x06}));
    ExpectOk(R"({"op":"fault","name":"garbage","on":false})");
    // Silent from the command after the next one on.
    ExpectOk(R"({"op":"fault","name":"drop","value":1,"on":true})");
    EXPECT_EQ(One(B({'E'})), B({0x06}));
    EXPECT_EQ(One(B({'E'})), ByteString{});
    ExpectOk(R"({"op":"fault","name":"drop","on":false})");
    ExpectOk(R"({"op":"fault","name":"silent","on":true})");
    EXPECT_EQ(One(B({'E'})), ByteString{});
    ExpectOk(R"({"op":"fault","name":"silent","on":false})");
    EXPECT_EQ(One(B({'E'})), B({0x06}));
    ExpectOk(R"({"op":"fault","name":"delay","value":250,"on":true})");
    EXPECT_EQ(faults.ReplyDelayMs(), 250);

    ExpectRefused(R"({"op":"fault","name":"delay","value":"soon","on":true})", "milliseconds");
    ExpectRefused(R"({"op":"fault","name":"drop","value":-1,"on":true})", "\"value\"");
    ExpectRefused(R"({"op":"fault","name":"nak"})", "\"on\"");
    ExpectRefused(R"({"op":"fault","on":true})", "\"name\"");
    ExpectRefused(R"({"op":"fault","name":"gremlins","on":true})", "unknown fault");
    EXPECT_EQ(faults.ReplyDelayMs(), 250);
    ExpectOk(R"({"op":"fault","name":"delay","on":false})");
    EXPECT_EQ(faults.ReplyDelayMs(), 0);
}

TEST_F(Controlled, CommandLineFaultsGoOnAndOff) {
    const ByteString readSector5 = {'@', 'R', 0, 0, 5};
    const ByteString readSector6 = {'@', 'R', 0, 0, 6};
    ExpectOk(R"({"op":"fault","name":"sector-refuse","value":5,"on":true})");
    ExpectOk(R"({"op":"fault","name":"sector-refuse","value":"6","on":true})");
    EXPECT_EQ(One(readSector5), B({0x15}));
    EXPECT_EQ(One(readSector6), B({0x15}));
    ExpectRefused(R"({"op":"fault","name":"sector-refuse","value":"x","on":true})",
                  "sector-refuse needs a sector");
    ExpectOk(R"({"op":"fault","name":"sector-refuse","value":5,"on":false})");
    EXPECT_EQ(One(readSector5).size(), 512u);
    EXPECT_EQ(One(readSector6), B({0x15}));
    ExpectOk(R"({"op":"fault","name":"sector-refuse","on":false})");
    EXPECT_EQ(One(readSector6).size(), 512u);
    ExpectOk(R"({"op":"fault","name":"screen-copy","value":"refuse","on":true})");
    EXPECT_TRUE(model.GetFaults().card.refuseScreenCopy);
    // A fault of one value takes the new one; switched off, it is gone whatever it was.
    ExpectOk(R"({"op":"fault","name":"stall","value":10,"on":true})");
    ExpectOk(R"({"op":"fault","name":"stall","value":20,"on":true})");
    EXPECT_EQ(model.GetFaults().card.stallAfter, 20u);
    ExpectOk(R"({"op":"fault","name":"stall","value":10,"on":false})");
    EXPECT_EQ(model.GetFaults().card.stallAfter, 20u);
    ExpectOk(R"({"op":"fault","name":"stall","on":false})");
    EXPECT_FALSE(model.GetFaults().card.stallAfter);
}

// A fault given at start is switched off like one switched on later.
TEST(ControlledFromTheStart, CommandLineFaultsAreSwitchedOff) {
    q7emu::Faults start;
    start.nak = true;
    ASSERT_TRUE(q7emu::ParseFault("stall=10", start));
    q7emu::FaultSwitch faults(start, {"stall=10"}, 40);
    EXPECT_TRUE(faults.Current().nak);
    EXPECT_EQ(faults.Current().card.stallAfter, 10u);
    ASSERT_TRUE(faults.Set("stall", "", false, 0));
    ASSERT_TRUE(faults.Set("nak", "", false, 0));
    EXPECT_FALSE(faults.Current().card.stallAfter);
    EXPECT_FALSE(faults.Current().nak);
    EXPECT_EQ(faults.ReplyDelayMs(), 40);
}

TEST_F(Controlled, TheCardIsPulledInsertedAndProtected) {
    const ByteString writeSector = Cat(B({'@', 'W', 0, 0, 1}), ByteString(512, 0xAB));
    ExpectOk(R"({"op":"write_protect","on":true})");
    EXPECT_EQ(One(writeSector), B({0x15}));
    ExpectOk(R"({"op":"write_protect","on":false})");
    EXPECT_EQ(One(writeSector), B({0x06}));
    ExpectOk(R"({"op":"card","inserted":false})");
    EXPECT_EQ(One(B("z"))[0] & 0x80, 0);
    EXPECT_EQ(One(B({'@', 'R', 0, 0, 1})), B({0x15}));
    ExpectRefused(R"({"op":"card","inserted":"yes"})", "\"inserted\"");
    ExpectRefused(R"({"op":"write_protect"})", "\"on\"");
    EXPECT_FALSE(model.GetCardState().present);
    ExpectOk(R"({"op":"card","inserted":true})");
    EXPECT_EQ(One(B({'@', 'R', 0, 0, 1})), ByteString(512, 0xAB));
    EXPECT_EQ(cardChanges, 4);
}

TEST_F(Controlled, FlashPagesAndTheCardRegisterAreSet) {
    ExpectOk(R"({"op":"flash_page","page":3,"hex":"01Ab"})");
    EXPECT_EQ(One(B({'X', 0x00, 3})), Cat(B({0x01, 0xAB}), ByteString(510, 0xFF)));
    ExpectRefused(R"({"op":"flash_page","page":256,"hex":"00"})", "\"page\"");
    ExpectRefused(R"({"op":"flash_page","page":3,"hex":"123"})", "\"hex\"");
    ExpectRefused(R"({"op":"flash_page","page":3,"hex":"0g"})", "\"hex\"");
    ExpectRefused(R"({"op":"flash_page","page":3,"hex":")" + std::string(1026, '0') + "\"}",
                  "at most 512 bytes");
    EXPECT_EQ(One(B({'X', 0x00, 3})), Cat(B({0x01, 0xAB}), ByteString(510, 0xFF)));

    ExpectOk(R"({"op":"card_register","hex":"400E0032"})");
    EXPECT_EQ(One(B({'@', 'D'})), B({0x40, 0x0E, 0x00, 0x32}));
    ExpectRefused(R"({"op":"card_register","hex":")" + std::string(34, 'a') + "\"}",
                  "at most 16 bytes");
    ExpectRefused(R"({"op":"card_register"})", "\"hex\"");
    EXPECT_EQ(One(B({'@', 'D'})), B({0x40, 0x0E, 0x00, 0x32}));
    ExpectOk(R"({"op":"card_register","hex":""})"); // no register: the read is refused
    EXPECT_EQ(One(B({'@', 'D'})), B({0x15}));
}

TEST_F(Controlled, CountersAndQuit) {
    counters.commands = 3;
    counters.bytesIn = 12;
    counters.bytesOut = 7;
    counters.lastCommand = "Version";
    const QJsonObject reply = Ask(R"({"op":"counters","extra":1})");
    EXPECT_TRUE(reply.value("ok").toBool());
    EXPECT_EQ(reply.value("commands").toInt(), 3);
    EXPECT_EQ(reply.value("bytes_in").toInt(), 12);
    EXPECT_EQ(reply.value("bytes_out").toInt(), 7);
    EXPECT_EQ(reply.value("last_command").toString(), "Version");
    EXPECT_FALSE(target.quit);
    ExpectOk(R"({"op":"quit"})");
    EXPECT_TRUE(target.quit);
}

} // namespace
