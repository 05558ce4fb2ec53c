/*
 * Shows the simulated panel in a Qt window and feeds mouse and arrow-key input back to the
 * emulator. The caller drives it by calling Pump repeatedly: each call runs the pending Qt events,
 * which reach PanelControls from inside that call, and at limited intervals passes the status to
 * the window, which copies the panel's pixels and repaints. Pump returns false once the window has
 * been closed. The panel and the controls are held by reference, so both must outlive the view.
 */
#include "PanelWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <memory>

namespace q7emu {

namespace {

static_assert(sizeof(q7::PcColor) == 3, "the panel's pixels are read as packed RGB");

// Repaints at most this often: a busy host draws far faster than anyone can watch.
constexpr std::chrono::milliseconds kRepaintEvery{40};

class PanelWidget : public QWidget {
  public:
    PanelWidget(const q7::SimPanel& panel, PanelControls& input, int zoom)
        : m_panel(panel), m_input(input), m_zoom(zoom) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false); // moves count only while pressed, as on a touch screen
        Resize();
    }

    // Takes a fresh copy of the panel and follows its size, which may have changed since the last
    // call. A panel without pixels leaves a null image, which paints as plain black.
    void Refresh() {
        if (m_panel.Width() <= 0 || m_panel.Height() <= 0) {
            m_image = QImage();
        } else {
            // The row length is passed because QImage otherwise expects rows padded to four bytes,
            // while these are packed: 10 pixels take 30 bytes, not 32. The view only borrows the
            // panel's memory, so the copy lets a later paint run without touching it.
            const QImage view(reinterpret_cast<const uchar*>(m_panel.Pixels().data()),
                              m_panel.Width(), m_panel.Height(), m_panel.Width() * 3,
                              QImage::Format_RGB888);
            m_image = view.copy();
        }
        Resize();
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_image.isNull())
            painter.drawImage(QRect(0, 0, m_image.width() * m_zoom, m_image.height() * m_zoom),
                              m_image);
    }
    void mousePressEvent(QMouseEvent* e) override { Touch(TouchKind::Press, e); }
    void mouseMoveEvent(QMouseEvent* e) override { Touch(TouchKind::Move, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Touch(TouchKind::Release, e); }
    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

  private:
    void Resize() {
        // At least one pixel each way, so an empty panel still gives the widget a valid size.
        const int w = std::max(m_panel.Width(), 1) * m_zoom;
        const int h = std::max(m_panel.Height(), 1) * m_zoom;
        if (size() != QSize(w, h))
            setFixedSize(w, h);
    }
    void Touch(TouchKind kind, QMouseEvent* e) {
        // Without this check the upper clamp bound below would be -1, under the lower one, which
        // std::clamp does not allow.
        if (m_panel.Width() <= 0 || m_panel.Height() <= 0)
            return;
        // Panel pixels, in the panel's current orientation, kept on the panel while the
        // button is held outside it.
        const QPoint at = e->position().toPoint();
        // At zoom 2 on a panel 240 wide, a drag to 500 gives 250 and is held at 239; one to -30
        // gives 0.
        const int x = std::clamp(at.x() / m_zoom, 0, m_panel.Width() - 1);
        const int y = std::clamp(at.y() / m_zoom, 0, m_panel.Height() - 1);
        m_input.Touch(kind, x, y);
    }
    void Key(QKeyEvent* e, bool pressed) {
        Byte button = 0;
        switch (e->key()) {
        case Qt::Key_Up:
            button = kJoystickUp;
            break;
        case Qt::Key_Left:
            button = kJoystickLeft;
            break;
        case Qt::Key_Down:
            button = kJoystickDown;
            break;
        case Qt::Key_Right:
            button = kJoystickRight;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            button = kJoystickFire;
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
        }
        // A key held down makes Qt send repeated events; dropping them leaves one press and one
        // release per keystroke, so a wait for a release is not answered while the key is still
        // down.
        if (!e->isAutoRepeat())
            m_input.Joystick(button, pressed);
    }

    const q7::SimPanel& m_panel;
    PanelControls& m_input;
    int m_zoom;
    QImage m_image;
};

class Window : public QWidget {
  public:
    Window(const q7::SimPanel& panel, PanelControls& input, int zoom) {
        setWindowTitle("q7trellon-emu");
        setObjectName("EmulatorPanelWindow");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        m_panel = new PanelWidget(panel, input, zoom);
        m_panel->setObjectName("Panel");
        // Adding the panel to the layout also makes this window its parent, so Qt deletes it with
        // the window and m_panel needs no delete.
        layout->addWidget(m_panel, 0, Qt::AlignCenter);
        m_status = new QLabel(this);
        m_status->setObjectName("Status");
        layout->addWidget(m_status);
        // Keeps the window at the size its contents need, so it grows or shrinks when the panel
        // widget changes size.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        m_panel->Refresh();
    }
    bool Closed() const { return m_closed; }
    void Show(const PanelStatus& status) {
        QString text =
            QString("line %1   %2   last: %3")
                .arg(status.baud == 0 ? QString("speed unknown")
                                      : QString("%1 bit/s").arg(status.baud))
                .arg(QString::fromStdString(status.card))
                .arg(status.lastCommand.empty() ? QString("-")
                                                : QString::fromStdString(status.lastCommand));
        if (!status.host.empty())
            text += "   " + QString::fromStdString(status.host);
        // Setting the label only on a change spares a layout pass on each refresh.
        if (text != m_status->text())
            m_status->setText(text);
        m_panel->Refresh();
    }

  protected:
    // Closing only hides the window and sets the flag; the object lives on until its view is
    // destroyed, so Closed can still be asked afterwards.
    void closeEvent(QCloseEvent* e) override {
        m_closed = true;
        e->accept();
    }

  private:
    PanelWidget* m_panel = nullptr;
    QLabel* m_status = nullptr;
    bool m_closed = false;
};

class QtPanelView : public PanelView {
  public:
    QtPanelView(const q7::SimPanel& panel, PanelControls& input, int zoom)
        : m_app(QCoreApplication::instance() ? nullptr
                                             : std::make_unique<QApplication>(m_argc, m_argv)),
          m_window(panel, input, PickZoom(panel, zoom)) {
        m_window.show();
    }
    bool Pump(const PanelStatus& status) override {
        // Runs on every call, outside the repaint limit, so input is not held back until the next
        // repaint.
        QApplication::processEvents();
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastPaint >= kRepaintEvery) {
            m_lastPaint = now;
            m_window.Show(status);
        }
        return !m_window.Closed();
    }

  private:
    // A positive zoom is taken as given. Otherwise the largest whole factor from 1 to 4 that fits
    // in 80 percent of the screen is used: 1920 x 1080 leaves 1536 x 864, where a 240 x 320 panel
    // would fit 6 times across but 2 times down, so 2.
    static int PickZoom(const q7::SimPanel& panel, int zoom) {
        if (zoom > 0)
            return zoom;
        const int w = std::max(panel.Width(), 1);
        const int h = std::max(panel.Height(), 1);
        const QScreen* display = QGuiApplication::primaryScreen();
        const QSize room = display ? display->availableSize() * 8 / 10 : QSize(800, 600);
        return std::clamp(std::min(room.width() / w, room.height() / h), 1, 4);
    }

    // The order of these members matters. QApplication keeps referring to argc and argv, so they
    // come before it and outlive it; the window comes after it, because widgets need an
    // application when they are created and must be gone before it is destroyed.
    int m_argc = 1;
    char m_name[16] = "q7trellon-emu";
    char* m_argv[2] = {m_name, nullptr};
    // Ours unless the process already has one (a test).
    std::unique_ptr<QApplication> m_app;
    Window m_window;
    std::chrono::steady_clock::time_point m_lastPaint{};
};

} // namespace

std::unique_ptr<PanelView> MakePanelWindow(const q7::SimPanel& panel, PanelControls& controls,
                                           int zoom) {
    return std::make_unique<QtPanelView>(panel, controls, zoom);
}

} // namespace q7emu
