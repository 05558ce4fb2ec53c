/*
 * Opens and closes the link, changes its speed and drives its control lines. OpenLink drops the
 * previous module's state, then either identifies from the ROM image alone or opens the port and
 * asks the module. CloseLink ends both kinds of link. The other functions work on whatever port
 * the engine has open.
 */
#include "connection/LinkSequences.h"

#include "connection/IdentifyDevice.h"
#include "connection/SpeedTable.h"
#include "link/LineExchange.h"
#include "link/OpenComm.h"

namespace q7 {

OpenResult OpenLink(Engine& engine, SimPanel& panel, RomImage& rom, const OpenRequest& request,
                    const std::function<bool()>& loadRom, const LogSink& log,
                    const std::function<void(int attempt, int attempts)>& progress) {
    Prompts& prompts = engine.GetPrompts();
    OpenResult result;
    if (request.portEntry.empty()) {
        prompts.Message(kNoPortSelected);
        return result;
    }
    // Comes after the empty-entry check, so a request without a port leaves the drawing state and
    // the known module as they were.
    panel.ResetDrawingState();
    ForgetModule(engine.Link());

    if (request.portEntry == kNoDisplay) {
        if (!loadRom || !loadRom() || !rom.isLoaded) {
            prompts.Message(kInvalidRom);
            return result;
        }
        engine.Link().portName = request.portEntry;
        // With this false, CloseLink skips closing a port and its one-second pause.
        engine.Link().deviceConnected = false;
        result.statusLine = IdentifyFromRom(engine.Link(), rom);
        result.opened = true;
        return result;
    }

    // Busy has to be cleared on each way out from here on, so a new early return needs its own
    // SetBusy(false). On failure it is cleared before the message is shown.
    prompts.SetBusy(true);
    const SpeedEntry speed = SpeedFromEntry(request.speedEntry);
    const Status comm = OpenComm(engine, request.portEntry, speed.baud, progress);
    if (!comm) {
        prompts.SetBusy(false);
        const std::string message = OpenErrorMessage(request.portEntry, comm);
        if (request.refused)
            request.refused(message);
        else
            prompts.Message(message);
        return result;
    }
    engine.Link().portName = request.portEntry;
    engine.Link().deviceConnected = true;
    // The callback's result is dropped, so a ROM image that fails to load does not stop the
    // identification.
    const IdentifyResult id = IdentifyOnPort(engine, log, [&] {
        if (loadRom)
            loadRom();
    });
    prompts.SetBusy(false);
    result.statusLine = id.statusLine;
    result.opened = true; // the open layout even when identification closed the port
    return result;
}

void CloseLink(Engine& engine, const std::string& portEntry, const LogSink& log) {
    // Must be tested before ForgetModule, which resets the flag.
    if (engine.Link().deviceConnected) {
        engine.ClosePort();
        engine.GetClock().SleepMs(1000);
    }
    ForgetModule(engine.Link());
    if (log)
        log(portEntry + " Closed");
}

void ForgetModule(LinkState& link) {
    // Orientation is carried over because it can come from the ROM image and not from the module;
    // all other fields return to their defaults.
    const int orientation = link.orientation;
    link = LinkState{};
    link.orientation = orientation;
}

bool ChangeSpeed(Engine& engine, const std::string& speedEntry, const LogSink& log) {
    const SpeedEntry speed = SpeedFromEntry(speedEntry);
    LineExchange port(engine);
    if (engine.PortOpen()) {
        // Telling the module would leave it at a speed the line cannot follow.
        if (const std::string reason = port.FixedSpeedReason(); !reason.empty()) {
            const std::string text = "Set Comm Speed " + speedEntry + " not possible: " + reason;
            engine.GetPrompts().Message(text);
            if (log)
                log(text);
            return false;
        }
    }
    ByteString reply;
    if (engine.PortOpen()) {
        // The command goes out at the old speed, before the line is changed. In the opposite order
        // the module would receive it at a speed it is not yet using.
        const Byte command[] = {'Q', static_cast<Byte>(speed.deviceIndex)};
        port.Write(command);
        engine.ProcessEvents();
        // Asked again because the port may have been closed while events were processed.
        if (engine.PortOpen()) {
            port.Flush();
            engine.GetClock().SleepMs(10);
            if (!port.ReadSettings())
                engine.GetPrompts().Message("Error from get");
            // The link's baud is updated only when the new settings were accepted, so after a
            // failure it still holds the previous speed. The sequence goes on either way.
            if (!port.WriteSettings(speed.baud))
                engine.GetPrompts().Message("Error from Set");
            else
                engine.Link().baud = speed.baud;
            port.SetDtr(true);
            port.Discard();
            engine.GetClock().SleepMs(50);
            reply = port.Read(500);
        }
    }
    if (log)
        log("Set Comm Speed " + speedEntry + " " +
            Decoderesp(ExchangeTransaction(engine.PortOpen(), std::move(reply))));
    // False is returned only for a line with a fixed speed; a closed port or refused settings also
    // end here.
    return true;
}

void CheckResp(Engine& engine, const LogSink& log) {
    // What is already waiting: up to the first read that brings nothing.
    ByteString reply;
    LineExchange(engine).ReadMore(reply, ReadRule{.emptyReads = 1, .honourStop = false});
    if (log)
        log("Check combuff " +
            Decoderesp(ExchangeTransaction(engine.PortOpen(), std::move(reply))));
}

void SetLineControl(Engine& engine, LineControl control) {
    if (!engine.PortOpen())
        return;
    LineExchange port(engine);
    switch (control) {
    case LineControl::SetDtr:
        port.SetDtr(true);
        break;
    case LineControl::ClearDtr:
        port.SetDtr(false);
        break;
    case LineControl::SetRts:
        port.SetRts(true);
        break;
    case LineControl::ClearRts:
        port.SetRts(false);
        break;
    }
}

} // namespace q7
