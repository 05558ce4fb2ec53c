/*
 * Runs byte scripts through the script runner against fake port, clock, prompts and log, and
 * checks the script state, the log lines and the bytes written. Fixture tests put a script in
 * place as a load would, then run or step it, sometimes with a hook on the event pump that pauses
 * or loads in the middle of a reply wait. Positions come in two forms: nextPos counts from 1,
 * while displayed addresses, goto targets and error messages count from 0. The status left behind
 * also decides whether commands sent by hand are recorded.
 */
#include "q7test/TempDir.h"

#include "protocol/CommandLength.h"
#include "q7test/Fakes.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"

#include <gtest/gtest.h>

#include <numeric>

#include <algorithm>
#include <random>

namespace q7 {
namespace {

using q7test::FakeWorld;

// Tests that don't call OpenPort run with no device, so they judge a command by its log line; the
// others can also look at the bytes in w.port.writes.
class Interpreter : public ::testing::Test {
  protected:
    // Members are initialised in the order they are declared, and both e and runner are built from
    // w, so w has to stay first.
    FakeWorld w;
    Engine& e = w.engine;
    ScriptRunner runner{e, w.script, w.log.Sink()};

    // What "Load" leaves behind, without a file.
    void LoadBytes(const ByteString& bytes) {
        w.script.loaded = bytes;
        // One-based: 1 means the byte at address 0 comes next. After a one-byte command it is 2,
        // shown as "Address: 1".
        w.script.nextPos = 1;
        w.script.SetCounter(0);
        w.script.SetAddressLabel(0);
        w.script.setscrpstat(ScriptStatus::Loaded);
    }
    // Call this before running when a test counts writes. An ASSERT in a helper leaves only the
    // helper, so a failed open is reported but the calling test goes on.
    void OpenPort() {
        const q7::Status opened = w.port.Open("/dev/ttyFAKE");
        ASSERT_EQ(opened.Code(), 0);
        e.Link().deviceConnected = true;
        w.AckEverything();
        // The wait gives the pump hooks a moment to act while a command is unanswered, and it
        // shows up as 0.005 in the log line.
        w.port.replyDelayMs = 5;
    }
    long LinesStartingWith(const std::string& prefix) const {
        // rfind with start position 0 can match only at the front of the line, so a prefix found
        // further in isn't counted.
        return std::count_if(w.log.lines.begin(), w.log.lines.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

TEST_F(Interpreter, CounterLoopRunsTheBodyThreeTimes) {
    // The counter is set to 3 at address 0, the decrement sits at 2 and the conditional jump at 3
    // goes back to 2. The counter goes 3, 2, 1, 0; at 0 the jump falls through to the exit at 8,
    // so the body runs three times.
    LoadBytes({0x08, 0x03, 0x09, 0x0A, 0x00, 0x00, 0x00, 0x02, 0x0C});
    runner.Run();
    EXPECT_EQ(LinesStartingWith("Decrement counter"), 3);
    EXPECT_EQ(LinesStartingWith("Exit MC Program"), 1);
    EXPECT_EQ(w.script.display.counter, "Counter: 0");
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    EXPECT_EQ(w.script.display.address, "No Script Loaded");
    EXPECT_EQ(w.script.display.indicator, Indicator::Red);
}

TEST_F(Interpreter, PlaysTheCommandsAsThePanelsSentThem) {
    // Sleep (3 bytes), a touch region on class 1 (9 bytes) and a pointer colour (7 bytes)
    // are cut where the panels ended them, so every later command keeps its place.
    e.Link().deviceClass = 1;
    OpenPort();
    LoadBytes(
        {'Z', 0x01, 0x05, 'u', 0, 1, 0, 2, 0, 3, 0, 4, '$', 'P', 1, 1, 0, 0x04, 0x10, 'E', 0x0C});
    runner.Run();
    // Four writes for five commands: the closing 0x0C is carried out by the runner and doesn't
    // reach the port.
    ASSERT_EQ(w.port.writes.size(), 4u);
    EXPECT_EQ(w.port.writes[0], (ByteString{'Z', 0x01, 0x05}));
    EXPECT_EQ(w.port.writes[1].size(), 9u);
    EXPECT_EQ(w.port.writes[2].size(), 7u);
    EXPECT_EQ(w.port.writes[3], ByteString{'E'});
    EXPECT_FALSE(runner.Aborted());
}

TEST_F(Interpreter, DelayWaitsWhenRunButNotWhenStepped) {
    const ByteString script{0x07, 0x00, 0x64, 0x0C};
    LoadBytes(script);
    runner.Run();
    // 0x0064 is 100 ms. The sum is compared, not a single entry, so the wait may be split into
    // shorter sleeps.
    EXPECT_EQ(std::accumulate(w.clock.sleeps.begin(), w.clock.sleeps.end(), 0), 100);
    EXPECT_EQ(w.clock.now, 100u);
    EXPECT_EQ(w.log.lines.at(0), "Delay 0.000 [07 00 64] <Simulated>");
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);

    w.clock.sleeps.clear();
    w.log.lines.clear();
    LoadBytes(script);
    runner.Step();
    EXPECT_TRUE(w.clock.sleeps.empty());
    EXPECT_EQ(w.log.lines.at(0), "Delay 0.000 [07 00 64] <Not executed>");
}

TEST_F(Interpreter, SteppingShowsTheNextAddressUntilTheExit) {
    LoadBytes({0x07, 0x00, 0x64, 0x0C});
    runner.Step();
    // The delay takes three bytes, so the next command, the exit, is at address 3. A skipped delay
    // still moves the position on.
    EXPECT_EQ(w.script.display.address, "Address: 3");
    EXPECT_EQ(w.script.status, ScriptStatus::Paused);
    EXPECT_TRUE(w.script.display.stepEnabled);
    // The display keeps the look "Load" gave it.
    EXPECT_EQ(w.script.display.indicator, Indicator::Yellow);

    runner.Step();
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    EXPECT_EQ(w.script.display.address, "No Script Loaded");
    EXPECT_FALSE(w.script.display.stepEnabled);
}

TEST_F(Interpreter, StepOntoTheEndWithoutExitEndsTheScript) {
    LoadBytes({'E'});
    // One step is enough: the end is noticed right after the last command, not on a further step
    // that would find nothing to do.
    runner.Step();
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    EXPECT_FALSE(w.script.display.stepEnabled);
    EXPECT_EQ(LinesStartingWith("Erase Screen"), 1);
}

TEST_F(Interpreter, EmptyScriptEndsAtOnce) {
    LoadBytes({});
    runner.Run();
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    // Loaded again because the run has already set the status to NoScript, and the step needs a
    // loaded script to start from.
    LoadBytes({});
    runner.Step();
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    EXPECT_TRUE(w.log.lines.empty());
    EXPECT_TRUE(w.prompts.messages.empty());
}

TEST_F(Interpreter, PauseDuringAReplyWaitFinishesTheCommandThenRunResumes) {
    OpenPort();
    LoadBytes({'E', 'E', 'E', 0x0C});
    bool paused = false;
    w.pump.onPump = [&] {
        // The pump can turn several times during one reply wait, so the flag makes sure that Pause
        // is called once only.
        if (!paused && w.port.writes.size() == 1) {
            paused = true;
            runner.Pause();
        }
    };
    runner.Run();
    EXPECT_EQ(w.port.writes.size(), 1u);
    EXPECT_EQ(w.log.lines.at(0), "Erase Screen 0.005 [45] <Ack>");
    // A paused run goes back to Loaded, not to Paused, which is what a step leaves. That is why
    // the command sent by hand below is recorded here but not after a step.
    EXPECT_EQ(w.script.status, ScriptStatus::Loaded);
    // The first command was answered and counted before the run stopped, so resuming starts at the
    // second E and doesn't send the first one twice.
    EXPECT_EQ(w.script.nextPos, 2);
    EXPECT_EQ(w.script.display.address, "Address: 1");

    // Commands sent by hand while paused are recorded again.
    e.sendcmd({'B', 0x00, 0x1F}, SendOptions{}, w.log.Sink());
    EXPECT_EQ(w.script.recorded, (ByteString{'B', 0x00, 0x1F}));

    runner.Run();
    EXPECT_EQ(w.port.writes.size(), 4u); // the B by hand, then E and E
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    // Nothing the script sent was recorded.
    EXPECT_EQ(w.script.recorded, (ByteString{'B', 0x00, 0x1F}));
}

TEST_F(Interpreter, CommandsAreNotRecordedAfterAStep) {
    LoadBytes({'E', 'E'});
    runner.Step();
    ASSERT_EQ(w.script.status, ScriptStatus::Paused);
    e.sendcmd({'E'}, SendOptions{}, w.log.Sink());
    EXPECT_TRUE(w.script.recorded.empty());
    // A run continues where the steps stopped.
    runner.Run();
    // One line each from the step, the command sent by hand and the resumed run.
    EXPECT_EQ(LinesStartingWith("Erase Screen"), 3);
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
}

TEST_F(Interpreter, LoadDuringARunStopsIt) {
    q7test::TempDir dir;
    const std::string path = dir.File("next.Q7ScrpObj");
    q7test::TempDir::Write(path, {0x09, 0x0C});
    OpenPort();
    LoadBytes({'E', 'E', 'E', 0x0C});
    w.pump.onPump = [&] {
        // LoadBytes leaves the name empty and the file load sets it to "next", so this condition
        // holds once and the file isn't loaded again on later pump turns.
        if (w.port.writes.size() == 1 && w.script.display.name.empty()) {
            ASSERT_TRUE(LoadScriptFile(w.script, path));
        }
    };
    runner.Run();
    EXPECT_EQ(w.port.writes.size(), 1u);
    EXPECT_EQ(w.script.status, ScriptStatus::Loaded);
    EXPECT_EQ(w.script.loaded, (ByteString{0x09, 0x0C}));
    // The command that was waiting when the load came must not move the new script's position on
    // when it finishes; otherwise the new script would start at its second byte.
    EXPECT_EQ(w.script.nextPos, 1);
    EXPECT_EQ(w.script.display.address, "Address: 0");
    EXPECT_EQ(w.script.display.name, "next");
}

// A "Load" while a Step waits for its reply: the new script is loaded, ready to run,
// and commands sent by hand are recorded again.
TEST_F(Interpreter, LoadDuringAStepLeavesTheNewScriptLoaded) {
    q7test::TempDir dir;
    const std::string path = dir.File("next.Q7ScrpObj");
    q7test::TempDir::Write(path, {0x09, 0x0C});
    OpenPort();
    LoadBytes({'E', 'E', 0x0C});
    w.pump.onPump = [&] {
        if (w.port.writes.size() == 1 && w.script.display.name.empty())
            static_cast<void>(LoadScriptFile(w.script, path));
    };
    runner.Step();
    w.pump.onPump = nullptr;
    // The step must not put Paused over the status the load has just set. With Paused, the E sent
    // below would not be recorded.
    EXPECT_EQ(w.script.status, ScriptStatus::Loaded);
    EXPECT_EQ(w.script.loaded, (ByteString{0x09, 0x0C}));
    EXPECT_EQ(w.script.nextPos, 1);
    EXPECT_EQ(w.script.display.address, "Address: 0");
    EXPECT_TRUE(w.script.display.runEnabled);
    EXPECT_TRUE(w.script.display.stepEnabled);
    w.AckEverything();
    e.sendcmd({'E'}, SendOptions{}, w.log.Sink());
    EXPECT_EQ(w.script.recorded, ByteString{'E'});
}

namespace {
// The fixture's module is of class 0 unless a test says otherwise.
std::string StoppedAt(long address, int deviceClass = 0) {
    // The address is where the refused command starts, counted from 0.
    return "\nStopped at address " + std::to_string(address) +
           ": the script may be for another device class (the open module is class " +
           std::to_string(deviceClass) + ")";
}
} // namespace

TEST_F(Interpreter, CommandsWithoutARuleStopTheScript) {
    // The expected text shows the opcode as a character: 0xC5 is written as code point U+00C5,
    // which in UTF-8 is the two bytes C3 85. In the first case the E at address 0 runs first, so
    // the stop is reported at 1.
    const struct {
        const char* label;
        ByteString script;
        std::string message;
    } cases[] = {
        {"video @M",
         {'E', '@', 'M', 0x00, 0x0C},
         "Un handled command @M Script aborted" + StoppedAt(1)},
        {"opcode with bit 7",
         {0xC5, 0x0C},
         "Un handled command \xC3\x85 Script aborted" + StoppedAt(0)},
        {"read CSV",
         {0x13, 0x00, ',', 0x01, 0x01, 'a', 0x00},
         "Un handled command \x13 Script aborted" + StoppedAt(0)},
        {"write CSV", {0x14}, "Un handled command \x14 Script aborted" + StoppedAt(0)},
        {"string variable",
         {0x15, 0x03, 0x02, 0x07, 0x00},
         "Un handled command \x15 Script aborted" + StoppedAt(0)},
    };
    for (const auto& c : cases) {
        w.prompts.messages.clear();
        LoadBytes(c.script);
        runner.Run();
        EXPECT_EQ(w.prompts.messages, std::vector<std::string>{c.message}) << c.label;
        EXPECT_EQ(w.script.status, ScriptStatus::NoScript) << c.label;
        // Stopping on an unknown command ends the script without going through the exit command,
        // so no exit line may appear.
        EXPECT_EQ(LinesStartingWith("Exit"), 0) << c.label;
    }
    // Stepping onto one ends the script just the same, and names the open module's class.
    w.prompts.messages.clear();
    e.Link().deviceClass = 1;
    LoadBytes({0xC5});
    runner.Step();
    EXPECT_EQ(
        w.prompts.messages,
        std::vector<std::string>{"Un handled command \xC3\x85 Script aborted" + StoppedAt(0, 1)});
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    EXPECT_FALSE(w.script.display.stepEnabled);
}

TEST_F(Interpreter, ACommandCutOffByTheEndIsNotSent) {
    // Each last command needs more bytes than are left. The circle has 3 of the 6 bytes it takes
    // on class 0, and the file write announces 4294967295 bytes but brings one, so the length
    // check has to cope with sizes near the 32-bit limit. The message gives only the first opcode
    // byte in hex, hence 40 for the two-byte '@' command.
    const struct {
        const char* label;
        ByteString script;
        std::string message;
    } cases[] = {
        {"text without its 0x00",
         {'E', 's', 0x00, 0x00, 0x00, 0xFF, 0xFF, 'a', 'b'},
         "Incomplete command 73 at address 1: the script ends inside it. Script aborted" +
             StoppedAt(1)},
        {"circle short of its colour",
         {'C', 0x10, 0x10},
         "Incomplete command 43 at address 0: the script ends inside it. Script aborted" +
             StoppedAt(0)},
        {"image larger than the file",
         {'I', 0x00, 0x00, 0xFF, 0xFF, 0x00},
         "Incomplete command 49 at address 0: the script ends inside it. Script aborted" +
             StoppedAt(0)},
        {"file write with a huge size",
         {'@', 't', 0x00, 'f', 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         "Incomplete command 40 at address 0: the script ends inside it. Script aborted" +
             StoppedAt(0)},
    };
    for (const auto& c : cases) {
        w.prompts.messages.clear();
        w.log.lines.clear();
        LoadBytes(c.script);
        runner.Run();
        EXPECT_EQ(w.prompts.messages, std::vector<std::string>{c.message}) << c.label;
        EXPECT_EQ(w.script.status, ScriptStatus::NoScript) << c.label;
        // Every line in the log must be an erase line: one for the first case, none for the
        // others. A line for the cut-off command would show that it had been carried out.
        EXPECT_EQ(static_cast<long>(w.log.lines.size()), LinesStartingWith("Erase")) << c.label;
    }
}

TEST_F(Interpreter, GotoPastTheEndEndsTheRun) {
    // The goto fills addresses 0 to 4 and the E is at 5. The E must not run, neither by falling
    // through nor by cutting the target down to a small address.
    LoadBytes({0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 'E'});
    runner.Run();
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    EXPECT_EQ(LinesStartingWith("Erase"), 0);
}

TEST_F(Interpreter, ExitByHandLeavesTheStatusAlone) {
    LoadBytes({'E'});
    // The same byte ends a script when the runner meets it; sent directly, it must leave the
    // loaded script ready to run.
    e.sendcmd({0x0C}, SendOptions{}, w.log.Sink());
    EXPECT_EQ(w.script.status, ScriptStatus::Loaded);
}

// Random scripts, made of pieces that start with an opcode that has a rule followed by a
// few parameter bytes that are mostly small (so that counts, sizes and goto addresses
// often land inside the script), with now and then a wholly random byte; run and
// stepped on both coordinate widths. The interpreter must neither crash nor read
// outside the script. A pause after a few hundred event rounds ends the endless loops
// that random gotos make.
TEST_F(Interpreter, RandomScriptsNeverReadOutOfBounds) {
    static constexpr Byte kOpcodes[] = {0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
                                        0x11, 'A',  'b',  'C',  'E',  'g',  'I',  'n',
                                        'S',  's',  'P',  'r',  'T',  'V',  '$',  '@'};
    static constexpr Byte kSubOpcodes[] = {'A', 'a', 'C', 'c', 'd', 'I', 'l', 'm', 't', 'W', 'w'};
    // The seed is fixed, so a failing round number leads to the same script on the next run.
    std::mt19937 rng(20261222);
    auto small = [&] { return static_cast<Byte>(rng() % 5 == 0 ? rng() : rng() % 6); };
    int pumps = 0;
    w.pump.onPump = [&] {
        // The count goes on across rounds, so a pause can also hit a short script early. That is
        // harmless here, since Loaded is an accepted result.
        if (++pumps % 400 == 0)
            runner.Pause();
    };
    std::size_t executed = 0;
    for (int round = 0; round < 3000; ++round) {
        ByteString script;
        std::vector<std::size_t> starts;
        const int pieces = 1 + static_cast<int>(rng() % 12);
        for (int p = 0; p < pieces; ++p) {
            starts.push_back(script.size());
            const Byte opcode =
                rng() % 20 == 0 ? static_cast<Byte>(rng()) : kOpcodes[rng() % std::size(kOpcodes)];
            script.push_back(opcode);
            if (opcode == '@')
                script.push_back(kSubOpcodes[rng() % std::size(kSubOpcodes)]);
            // Mostly complete commands, so that runs get past their first one.
            ByteString piece(script.end() - (opcode == '@' ? 2 : 1), script.end());
            // About one piece in eight is not checked for completeness and gets all 40 filler
            // bytes, which the runner may then read as further commands. The others stop growing
            // as soon as CommandLength accepts them. The class used there must match the one set
            // on the link below, or the pieces would be cut for the wrong coordinate width.
            const bool complete = rng() % 8 != 0;
            for (int i = 0; i < 40; ++i) {
                if (complete &&
                    CommandLength(piece, (round % 2) ? 1 : 0).kind == CommandLengthResult::Kind::Ok)
                    break;
                piece.push_back(small());
                script.push_back(piece.back());
            }
        }
        // Most gotos aim at the start of a piece, as recorded ones do.
        for (std::size_t start : starts) {
            // The goto must have its four address bytes inside the script before they are
            // overwritten.
            if (start + 5 <= script.size() && (script[start] == 0x0A || script[start] == 0x0B) &&
                rng() % 4 != 0) {
                // Only the low byte is kept, so a start above 255 becomes another address: 300
                // turns into 44. The goto then may land inside a piece, which is fine for this
                // test.
                const auto target = static_cast<Byte>(starts[rng() % starts.size()]);
                script[start + 1] = script[start + 2] = script[start + 3] = 0;
                script[start + 4] = target;
            }
        }
        // Done after the gotos are aimed, so a cut can also leave targets beyond the end. The new
        // size runs from 0 to the full length, which includes the empty script.
        if (rng() % 4 == 0)
            script.resize(rng() % (script.size() + 1)); // cut anywhere
        e.Link().deviceClass = (round % 2) ? 1 : 0;
        LoadBytes(script);
        if (round % 3 == 0) {
            // The limit of 64 steps ends endless loops here. Since 3 and 2 share no factor, both
            // stepping and running meet both device classes.
            for (int i = 0; i < 64 && w.script.status != ScriptStatus::NoScript; ++i)
                runner.Step();
        } else {
            runner.Run();
        }
        const ScriptStatus s = w.script.status;
        // Paused comes from stepping that reached the limit, Loaded from a run stopped by the pump
        // hook. Any other status would mean the runner returned without settling the script.
        ASSERT_TRUE(s == ScriptStatus::NoScript || s == ScriptStatus::Loaded ||
                    s == ScriptStatus::Paused)
            << "round " << round << ": " << HexOfBytes(script);
        executed += w.log.lines.size();
        w.log.lines.clear();
        w.prompts.messages.clear();
    }
    // The scripts got well past their first command.
    EXPECT_GT(executed, 10000u);
}

} // namespace
} // namespace q7

namespace q7 {
namespace {

// A run ends where the device went away, with one line, instead of logging every later
// command as <No Display>; the script stays loaded to go on after a new Open.
TEST(InterpreterOnALostLink, StopsAtTheLoss) {
    q7test::FakeWorld w;
    (void)w.port.Open("/dev/ttyFAKE");
    w.engine.Link().deviceConnected = true;
    w.engine.Link().portName = "/dev/ttyFAKE";
    w.AckEverything();
    // Set after AckEverything so that this reply is the one in force. The third command still gets
    // its 0x06 although the port vanishes during it, so it counts as done and nextPos ends at 4,
    // the fourth E.
    w.port.respond = [&](const ByteString&) {
        if (w.port.writes.size() == 3)
            w.port.Vanish();
        return ByteString{0x06};
    };
    // Long enough that a run carrying on after the loss would leave hundreds of extra log lines.
    w.script.loaded.assign(1000, 'E');
    w.script.nextPos = 1;
    w.script.setscrpstat(ScriptStatus::Loaded);
    ScriptRunner runner(w.engine, w.script, w.log.Sink());
    runner.Run();
    EXPECT_TRUE(runner.Aborted());
    EXPECT_EQ(w.port.writes.size(), 3u);
    EXPECT_EQ(w.script.status, ScriptStatus::Loaded);
    EXPECT_EQ(w.script.nextPos, 4);
    ASSERT_GE(w.log.lines.size(), 2u);
    EXPECT_EQ(w.log.lines.back(), "Script aborted: the device was lost");
    EXPECT_EQ(std::count_if(w.log.lines.begin(), w.log.lines.end(),
                            [](const std::string& l) { return l.ends_with("<No Display>"); }),
              0);
}

} // namespace
} // namespace q7
