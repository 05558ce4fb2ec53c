#pragma once
// The "Comms Setup" group at the top of the window: the port list, the speed, Open,
// Close, Reopen and Settings, the status line and, in the extended layout, the line
// control and raw port tools. The tools act on the link themselves; what changes the
// window's layout (Open, Close, Reopen, a new speed, Settings) is the window's and
// comes out as signals.

#include <QComboBox>
#include <QGroupBox>

#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;

namespace q7::ui {

class PanelSender;

// The port list: typed paths are accepted, and it is refilled each time it drops down.
class PortComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;
    std::function<void()> aboutToDrop;
    void showPopup() override {
        if (aboutToDrop)
            aboutToDrop();
        QComboBox::showPopup();
    }
};

class ConnectionBar : public QGroupBox {
    Q_OBJECT
  public:
    // Check Resp and Send Null run under the sender's busy rule.
    explicit ConnectionBar(PanelSender& sender, QWidget* parent = nullptr);

    PortComboBox* Port() const { return m_port; }
    QComboBox* Speed() const { return m_speed; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* CloseButton() const { return m_close; }
    QPushButton* ReopenButton() const { return m_reopen; }
    QLabel* StatusLine() const { return m_statusLine; }
    // The second row's buttons, shown in the extended layout only.
    const std::vector<QWidget*>& ExtendedTools() const { return m_tools; }

  signals:
    void openClicked();
    void closeClicked();
    void reopenClicked();
    void settingsClicked();
    void speedChanged();
    // DTR was set or cleared: the module's touch reports stop until it is opened again.
    void dtrChanged();

  private:
    void BuildToolRow(QGridLayout* grid);

    PanelSender& m_sender;
    PortComboBox* m_port = nullptr;
    QComboBox* m_speed = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_reopen = nullptr;
    QLabel* m_statusLine = nullptr;
    std::vector<QWidget*> m_tools;
};

} // namespace q7::ui
