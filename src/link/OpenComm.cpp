/*
 * Brings a port up and retries until the module acknowledges 'U', then turns a failure into the
 * user's message. Failures to open or to set the line return at once; only a missing
 * acknowledgement leads to another attempt. Each failing path closes the port, so it stays open
 * only on success.
 */
#include "link/OpenComm.h"

namespace q7 {

Status OpenComm(Engine& engine, const std::string& portName, int baud,
                const AutobaudProgress& progress) {
    Services& svc = engine.Svc();
    SerialPort& port = svc.port;
    const Failure noAutobaud = Fail("Autobaud failed", kErrorNoAutobaud);
    for (int attempt = 1; attempt <= kAutobaudAttempts; ++attempt) {
        if (progress)
            progress(attempt, kAutobaudAttempts);
        Status opened = port.Open(portName);
        if (!opened) {
            port.Close();
            return opened;
        }
        engine.Link().portName = portName;
        engine.Link().baud = baud;
        // Leftover errors and input are dropped so that they cannot be taken for the answer to
        // 'U'.
        port.ReadAndClearLineErrors();
        port.Discard();
        if (!port.ReadSettings()) {
            svc.prompts.Message("Error from getcommstate");
            port.Close();
            return Fail("the line settings could not be read", kErrorGetCommState);
        }
        port.SetReadMode(ReadMode::Normal);
        if (!port.WriteSettings(baud)) {
            svc.prompts.Message("Error from Setcommstate");
            port.Close();
            return Fail("the line settings could not be written", kErrorSetCommState);
        }
        engine.WaitWithEvents(1000); // the module settles after the line comes up

        const Transaction t =
            engine.sendcmd(CommandBytes{'U'}, SendOptions{.log = false, .showOutcome = false}, {});
        svc.clock.SleepMs(75);
        svc.pump.ProcessEvents();

        // Events ran since the send, so the port is checked again; moduleAsked keeps out an
        // acknowledgement that no module gave.
        if (port.IsOpen() && t.moduleAsked && t.Acked()) {
            if (const std::string note = port.OpenNote(); !note.empty() && engine.DefaultLog())
                engine.DefaultLog()(note);
            return Success();
        }
        port.Close();
        if (engine.StopRequested())
            return noAutobaud;
        // The last attempt pauses too: five unanswered ones wait 5 * (1000 + 75 + 500) = 7875 ms,
        // besides the time spent in the port and sendcmd.
        engine.WaitWithEvents(500);
        if (engine.StopRequested())
            return noAutobaud;
    }
    return noAutobaud;
}

std::string OpenErrorMessage(const std::string& portName, const Status& failure) {
    if (failure.Code() == kErrorNoAutobaud)
        return "Autobaud failed";
    // The port's text already carries the hint about the device's group when access
    // was refused: the platform knows which group owns the device.
    return "Open error on " + portName + " " + failure.Message();
}

} // namespace q7
