/*
 * Builds the group of link controls and turns clicks either into signals or into direct work on
 * the engine. The constructor lays out the port, the speed and the main buttons in row 0 and the
 * status line in row 1, then leaves row 2 to BuildToolRow. The buttons of row 0 are only relayed
 * as signals, while the six tools reach the engine through the PanelSender, which is held by
 * reference and must outlive the bar.
 */
#include "ui/ConnectionBar.h"

#include "connection/LinkSequences.h"
#include "connection/SpeedTable.h"
#include "ui/PanelSender.h"
#include "ui/panels/PanelKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace q7::ui {

namespace {

// Takes the object name before the caption, the reverse of kit::Button; both are plain strings
// here, so a swapped pair still compiles.
QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent) {
    return kit::Button(caption, name, parent);
}

} // namespace

ConnectionBar::ConnectionBar(PanelSender& sender, QWidget* parent)
    : QGroupBox("Comms Setup", parent), m_sender(sender) {
    setObjectName("GroupCommsSetup");
    auto* comms = new QGridLayout(this);
    comms->setContentsMargins(8, 4, 8, 6);
    comms->setVerticalSpacing(4);
    auto* portLabel = new QLabel("Port:", this);
    m_port = new PortComboBox(this);
    m_port->setObjectName("ComboBox1");
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->setMinimumWidth(130);
    m_port->setToolTip("A serial port, a typed device path, or 'No Display' for simulation only");
    auto* speedLabel = new QLabel("Speed:", this);
    m_speed = new QComboBox(this);
    m_speed->setObjectName("ComboBox5");
    // Items go in table order, so a combo index is also the index of its row in kSpeedTable.
    for (const SpeedEntry& entry : kSpeedTable)
        m_speed->addItem(QString::fromUtf8(entry.text.data(), entry.text.size()));
    m_open = MakeButton("Button1", "Open", this);
    m_close = MakeButton("Button3", "Close", this);
    m_reopen = MakeButton("ButtonReopen", "Reopen", this);
    m_reopen->setToolTip("Open the lost port again at the same speed");
    // Hidden explicitly, so showing the group does not show it; it appears only when someone calls
    // show on it.
    m_reopen->hide();
    auto* settings = MakeButton("ButtonSettings", "Settings", this);
    m_open->setToolTip("Open the port, or start the simulation with 'No Display' (F2)");
    m_close->setToolTip("Close the port (Shift+F2)");
    comms->addWidget(portLabel, 0, 0);
    comms->addWidget(m_port, 0, 1, 1, 2);
    comms->addWidget(speedLabel, 0, 3);
    comms->addWidget(m_speed, 0, 4);
    comms->addWidget(m_open, 0, 5);
    comms->addWidget(m_close, 0, 6);
    comms->addWidget(m_reopen, 0, 7);
    comms->addWidget(settings, 0, 8);
    comms->setColumnStretch(9, 1); // the controls keep their own widths
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName("LabelStatus");
    // Keeps the row one text line high while the label is empty, so a first message does not push
    // the tools down.
    m_statusLine->setMinimumHeight(m_statusLine->fontMetrics().height());
    comms->addWidget(m_statusLine, 1, 0, 1, 10);
    BuildToolRow(comms);

    connect(m_open, &QPushButton::clicked, this, &ConnectionBar::openClicked);
    connect(m_close, &QPushButton::clicked, this, &ConnectionBar::closeClicked);
    connect(m_reopen, &QPushButton::clicked, this, &ConnectionBar::reopenClicked);
    connect(settings, &QPushButton::clicked, this, &ConnectionBar::settingsClicked);
    // Connected after the list is filled: the first addItem moves the index from -1 to 0, which
    // would otherwise emit speedChanged during construction.
    connect(m_speed, &QComboBox::currentIndexChanged, this, &ConnectionBar::speedChanged);
}

void ConnectionBar::BuildToolRow(QGridLayout* grid) {
    struct Tool {
        const char* name;
        const char* caption;
    };
    // The order is fixed: the code below picks the buttons out of m_tools by their position here,
    // 0 to 5, so a new tool belongs at the end.
    const Tool tools[] = {{"ButtonClrDtr", "Clr DTR"}, {"ButtonSetDtr", "Set DTR"},
                          {"ButtonClrRts", "Clr RTS"}, {"ButtonSetRts", "Set RTS"},
                          {"Button21", "Check Resp"},  {"ButtonSendNull", "Send Null"}};
    auto* toolRow = new QHBoxLayout;
    toolRow->setSpacing(6);
    for (const Tool& tool : tools) {
        QPushButton* button = MakeButton(tool.name, tool.caption, this);
        toolRow->addWidget(button);
        m_tools.push_back(button);
    }
    toolRow->addStretch(1);
    grid->addLayout(toolRow, 2, 0, 1, 10);

    // The line control acts at once, also while a command waits.
    const auto lineControl = [this](std::size_t tool, LineControl control, bool dtr) {
        // Connected directly rather than through the sender's OnClick, which is what keeps these
        // four outside the busy rule. The inner lambda copies control and dtr because it outlives
        // this call.
        connect(static_cast<QPushButton*>(m_tools[tool]), &QPushButton::clicked, this,
                [this, control, dtr] {
                    SetLineControl(m_sender.GetEngine(), control);
                    if (dtr)
                        emit dtrChanged();
                });
    };
    lineControl(0, LineControl::ClearDtr, true);
    lineControl(1, LineControl::SetDtr, true);
    lineControl(2, LineControl::ClearRts, false);
    lineControl(3, LineControl::SetRts, false);
    m_sender.OnClick(static_cast<QPushButton*>(m_tools[4]),
                     [this] { CheckResp(m_sender.GetEngine(), m_sender.Sink()); });
    m_sender.OnClick(static_cast<QPushButton*>(m_tools[5]), [this] {
        // The command is a single zero byte, sent with the default options.
        m_sender.GetEngine().sendcmd(CommandBytes{0x00}, SendOptions{}, m_sender.Sink());
    });
}

} // namespace q7::ui
