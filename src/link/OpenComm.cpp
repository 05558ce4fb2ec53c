/*
 * Brings up a serial link by opening the port, setting the line and sending the autobaud byte
 * until a module acknowledges it. Only a missing acknowledgement leads to another attempt; an open
 * or settings error returns at once. The port is left open on success and closed on every failure.
 */
#include "link/OpenComm.h"

namespace q7 {

OpenCommResult OpenComm(Engine& engine, const std::string& portName, int baud,
                        const AutobaudProgress& progress) {
    Services& svc = engine.Svc();
    SerialPort& port = svc.port;
    OpenCommResult result;
    for (int attempt = 1; attempt <= kAutobaudAttempts; ++attempt) {
        if (progress)
            progress(attempt, kAutobaudAttempts);
        std::string errorText;
        const int openError = port.Open(portName, errorText);
        if (openError != 0) {
            port.Close();
            result.error = openError;
            result.errorText = errorText;
            return result;
        }
        engine.Link().portName = portName;
        engine.Link().baud = baud;
        port.ReadAndClearLineErrors();
        port.Discard();
        if (!port.ReadSettings()) {
            svc.prompts.Message("Error from getcommstate");
            port.Close();
            result.error = kErrorGetCommState;
            result.errorText = "the line settings could not be read";
            return result;
        }
        port.SetReadMode(ReadMode::Normal);
        if (!port.WriteSettings(baud)) {
            svc.prompts.Message("Error from Setcommstate");
            port.Close();
            result.error = kErrorSetCommState;
            result.errorText = "the line settings could not be written";
            return result;
        }
        // With the 75 ms and 500 ms waits below, five unanswered attempts take at least 5 * 1575 =
        // 7875 ms, plus the time spent in sendcmd.
        engine.WaitWithEvents(1000); // the module settles after the line comes up

        const Transaction t =
            engine.sendcmd(CommandBytes{'U'}, SendOptions{.log = false, .showOutcome = false}, {});
        svc.clock.SleepMs(75);
        svc.pump.ProcessEvents();

        // Without a device the autobaud row makes up a 06 reply, so an acknowledgement counts only
        // if the module was really asked.
        if (port.IsOpen() && t.moduleAsked && t.Acked()) {
            if (const std::string note = port.OpenNote(); !note.empty() && engine.DefaultLog())
                engine.DefaultLog()(note);
            result.ok = true;
            result.error = 0;
            return result;
        }
        // Set before the stop checks, so a stopped run also reports this code.
        result.error = kErrorNoAutobaud;
        port.Close();
        if (engine.StopRequested())
            return result;
        engine.WaitWithEvents(500);
        if (engine.StopRequested())
            return result;
    }
    return result;
}

} // namespace q7
