#pragma once
// A QProgressBar as the core's progress sink. The bar runs on a fixed number of steps and
// shows 64-bit counts clamped onto them (QProgressBar ignores a value past its maximum and
// holds only int). Lime while running, red after a failure: the colour is set on the
// chunk with a style sheet, which every Qt style honours (a palette colour is ignored by
// several).

#include "link/Progress.h"

#include <QPointer>
#include <QProgressBar>

namespace q7::ui {

class BarProgress : public ProgressSink {
  public:
    static constexpr int kSteps = 10000;

    explicit BarProgress(QProgressBar* bar);

    void SetMaximum(std::int64_t maximum) override;
    void SetPosition(std::int64_t position) override;
    void SetColour(ProgressColour colour) override;
    std::int64_t Position() const override { return m_position; }

    std::int64_t Maximum() const { return m_maximum; }
    ProgressColour Colour() const { return m_colour; }

  private:
    void Show();

    QPointer<QProgressBar> m_bar;
    std::int64_t m_maximum = 0;
    std::int64_t m_position = 0;
    ProgressColour m_colour = ProgressColour::Lime;
};

// The style sheet of a bar in that colour.
QString ProgressStyle(ProgressColour colour);

} // namespace q7::ui
