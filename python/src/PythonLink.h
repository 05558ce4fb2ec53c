#pragma once
// One link for the Python package: a session on the platform's port, clock and pump,
// held open across many calls. Everything the Python methods do goes through here; the
// bindings only convert values and manage the interpreter lock.

#include "connection/QueryStatus.h"
#include "connection/Session.h"
#include "link/Result.h"
#include "sim/SimPanel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCoreApplication;

namespace q7 {

// The application object the Qt services need, made once, in the calling thread (the
// module makes it when it is imported, normally in the interpreter's main thread).
void EnsureApplication();

struct LinkOpenRequest {
    std::optional<std::string> port; // absent: No Display
    std::string speed = "9600";
    std::string rom; // empty: as the runner picks it
    bool extended = true;
    // How long to wait for a link that dropped to come back (0: a drop is not waited for).
    int reconnectSeconds = 0;
};

// A link that dropped under an operation and was waited for.
struct LinkDrop {
    bool back = false;
    double seconds = 0.0; // the wait, to the link back or to giving up
    std::string message;
};

// What Python sees of one transaction.
struct LinkTransaction {
    std::string outcome; // the log's outcome without its brackets: "Ack", "No response"
    ByteString reply;
    double seconds = 0.0;
    bool failed = false;
    bool moduleAsked = false;
    std::string logLine; // empty when the command logged nothing
    // What came before the command outside any transaction (logged as its own line).
    ByteString unrequested;
};

struct LinkInfo {
    std::string port;
    int baud = 0;
    bool connected = false; // a module was identified on a port
    int deviceType = 0;
    int hardwareRevision = 0;
    int firmwareRevision = 0;
    int width = 0;
    int height = 0;
    int deviceClass = 0;
    bool cardAnswered = false;
    bool cardUsd = false;
    bool cardFat = false;
    bool cardRaw = false;
    bool cardProtected = false;
    std::string statusLine;
};

// Interrupt: asked now and then during every wait; true stops the wait as Stop does.
using InterruptPoll = std::function<bool()>;

class PythonLink {
  public:
    // toolFolder: where the bundled data lies (the folder of the installed programs).
    explicit PythonLink(std::string toolFolder);
    ~PythonLink();
    PythonLink(const PythonLink&) = delete;
    PythonLink& operator=(const PythonLink&) = delete;

    // Opens as "Open" does and reads the status. Fails with the log's reason.
    Status Open(const LinkOpenRequest& request);
    void Close();
    bool IsOpen() const { return m_open; }
    LinkInfo Info() const;

    LinkTransaction Send(const CommandBytes& command, std::optional<int> timeoutMs = std::nullopt);

    // Loads the script object (file or bytes) and runs it to its end. Fails when it
    // cannot be loaded or the run was aborted.
    Status RunScriptFile(const std::string& path);
    Status RunScriptBytes(const ByteString& script);

    // Card transfers as the "Fat" and "Raw SD" tabs run them.
    Status WriteCardFile(const std::string& cardName, const std::string& pcPath, int block,
                         bool append);
    Status ReadCardFile(const std::string& cardName, const std::string& pcPath, int block);
    Result<ByteString> ReadCardSector(std::uint32_t sector);
    Status WriteCardSector(std::uint32_t sector, const ByteString& data);
    Result<std::vector<std::string>> CardListing(const std::string& pattern);
    // "Copy Display to Screen": the module's real screen painted onto the panel.
    Status ScreenFromModule(std::int64_t startSector);

    const SimPanel& Panel() const;
    const std::vector<std::string>& LogLines() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    // Texts the window would show in a message box during the last call.
    const std::vector<std::string>& Messages() const { return m_messages; }

    void SetInterruptPoll(InterruptPoll poll) { m_interruptPoll = std::move(poll); }
    // True when the last call was stopped by the poll.
    bool Interrupted() const { return m_interrupted; }

    // Called by the pump of the waits.
    void PollInterrupt();

    // After an operation on the line: when the link dropped under it, the link was opened
    // with a wait, and its port can come back, waits for the port and opens it again as
    // Open did. Nothing when there was no such drop. A link that stays lost is waited for
    // again after the next operation.
    std::optional<LinkDrop> WaitForDroppedLink();

    // Before an operation on the line: why it cannot reach the module, when the link's
    // port was lost under an earlier operation and no wait will bring it back. Later
    // commands would only reach the simulation, which a test must not take for the
    // module's answer.
    std::optional<std::string> LostForGood() const;

  private:
    void BeginCall();
    Status ScriptEnded(const Result<Session::ScriptEnd>& ran);
    void Log(std::string_view line);
    LogSink Sink() {
        return [this](std::string_view line) { Log(line); };
    }

    struct Platform;
    std::string m_toolFolder;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<Session> m_session;
    std::string m_entry;
    std::string m_romPath; // of the last Open, loaded again when the link comes back
    int m_reconnectSeconds = 0;
    std::string m_statusLine;
    bool m_open = false;
    StatusResult m_card; // the status query of the last Open

    std::vector<std::string> m_log;
    std::vector<std::string> m_messages;
    std::string m_lastTransactionLine;
    InterruptPoll m_interruptPoll;
    bool m_interrupted = false;
    std::uint32_t m_lastPollMs = 0;
};

} // namespace q7
