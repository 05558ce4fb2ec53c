#pragma once
// Runs a callback at most once a frame (about 60 times a second). A request after a
// quiet spell is served at the event loop's next pass; requests within a frame of the
// last call wait for that frame to end. However many requests come in, a frame calls
// back once, so a script that changes the screen on every command repaints 60 times
// a second, not once a command.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace q7::ui {

class FrameThrottle : public QObject {
  public:
    static constexpr int kFrameMs = 16;

    explicit FrameThrottle(std::function<void()> onFrame, QObject* parent = nullptr);

    void Request();
    // Serves a pending request now (the caller needs the result at once).
    void Flush();
    bool Pending() const { return m_timer.isActive(); }

  private:
    void Fire();

    std::function<void()> m_onFrame;
    QTimer m_timer;
    QElapsedTimer m_sinceFrame;
};

} // namespace q7::ui
