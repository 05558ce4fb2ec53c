#pragma once
// Start-up timing for the start-up benchmark: with Q7TRELLON_START_PROBE set to a
// CLOCK_MONOTONIC reading in nanoseconds (taken by whoever starts the program), the
// program writes one line to standard output once its window has been painted and
// the event loop has gone idle, and quits:
//     paint <ns> idle <ns>
// both counted from that reading. "Idle" is the moment the loop last went to sleep
// before a quiet spell of kQuietMs, so work queued after the first paint (a deferred
// port list, say) counts. Header only, on Qt Widgets alone, so that the benchmark's
// bare reference window measures itself with exactly the same code.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace q7::ui {

inline constexpr const char* kStartProbeVariable = "Q7TRELLON_START_PROBE";

class StartProbe : public QObject {
  public:
    static constexpr int kQuietMs = 30;

    // Does nothing unless the variable holds a reading.
    static void ArmFor(QWidget& window) {
        const char* text = std::getenv(kStartProbeVariable);
        if (!text || !*text)
            return;
        char* end = nullptr;
        const long long origin = std::strtoll(text, &end, 10);
        if (*end != '\0' || origin <= 0)
            return;
        new StartProbe(window, origin); // a child of the window
    }

  private:
    StartProbe(QWidget& window, long long origin) : QObject(&window), m_origin(origin) {
        window.installEventFilter(this);
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(kQuietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] { Report(); });
    }

    static long long Now() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_paint == 0) {
            m_paint = Now() - m_origin;
            watched->removeEventFilter(this);
            // Re-armed each time the loop is about to wait: it fires only once nothing
            // else woke the loop for kQuietMs.
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                    this, [this] {
                        m_idle = Now() - m_origin;
                        m_quiet.start();
                    });
        }
        return false;
    }

    void Report() {
        char line[96];
        const int n = std::snprintf(line, sizeof line, "paint %lld idle %lld\n", m_paint, m_idle);
        if (n > 0 && ::write(1, line, static_cast<std::size_t>(n)) < 0)
            std::perror("start probe");
        QCoreApplication::quit();
    }

    long long m_origin;
    long long m_paint = 0;
    long long m_idle = 0;
    QTimer m_quiet;
};

} // namespace q7::ui
