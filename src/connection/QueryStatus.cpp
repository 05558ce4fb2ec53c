#include "connection/QueryStatus.h"

namespace q7 {

bool CardStatusApplies(const LinkState& link, bool portOpen) {
    if (!link.deviceConnected || !portOpen)
        return false;
    const int fw = link.firmwareRevision;
    return (link.deviceType == 3 && fw >= 33) || (link.deviceClass == 0 && fw >= 18) ||
           (link.deviceClass == 1 && fw >= 17);
}

bool SleepPanelApplies(const LinkState& link) {
    return link.deviceType != 3 && link.firmwareRevision >= 17 && link.deviceConnected &&
           link.deviceClass == 1;
}

bool DoubleAckApplies(const LinkState& link) {
    return SleepPanelApplies(link) || (link.deviceType == 3 && link.firmwareRevision >= 34);
}

StatusResult QueryStatus(Engine& engine, SimPanel& panel, bool extended,
                         const DeviceCapabilities& previous, const LogSink& log) {
    const LinkState& link = engine.Link();
    StatusResult result;
    result.caps = DeriveCapabilities(link.deviceClass, link.firmwareRevision, extended, previous);

    if (result.caps.display) {
        // An unknown side (-1) gives no raster at all: a strip with one side 0 would
        // count as a screen to show, tear off or magnify.
        const bool known = link.width > 0 && link.height > 0;
        panel.SetSize(known ? link.width : 0, known ? link.height : 0);
    }

    // After a failed identification the port is gone although a device was
    // connected; the reply then still holds the version bytes, so "z" is not read.
    if (CardStatusApplies(link, engine.PortOpen())) {
        const Transaction t = engine.sendcmd(CommandBytes{'z'}, SendOptions{}, log);
        result.cardStatusShown = true;
        if (t.moduleAsked && t.HasReply()) {
            result.cardStatusAnswered = true;
            result.card = DecodeCardStatus(t.reply[0]);
        }
    }
    result.sleepPanelShown = SleepPanelApplies(link);
    result.doubleAckShown = DoubleAckApplies(link);
    return result;
}

} // namespace q7
