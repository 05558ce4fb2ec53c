#include "ui/HexSendBox.h"

#include "link/Bytes.h"
#include "link/OpcodeTable.h"
#include "ui/PanelSender.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace q7::ui {

std::string DescribeHexCommand(const std::string& text) {
    if (text.find_first_not_of(" ,\t") == std::string::npos)
        return {};
    const std::optional<ByteString> bytes = ParseHexBytes(text);
    if (!bytes)
        return "Not hex bytes: pairs of digits 0-9 A-F, blanks or commas between";
    const OpcodeEntry entry = LookupOpcode(*bytes);
    std::string info = std::string(entry.name) + ": ";
    info += std::to_string(bytes->size()) + (bytes->size() == 1 ? " byte" : " bytes");
    if (entry.ExecutedOnPc())
        info += ", carried out on the PC";
    else if (entry.replyLength <= 0)
        info += ", no reply awaited";
    else
        info += ", waits " + std::to_string(entry.timeoutMs) + " ms for " +
                std::to_string(entry.replyLength) +
                (entry.replyLength == 1 ? " reply byte" : " reply bytes");
    return info;
}

HexSendBox::HexSendBox(PanelSender& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName("HexSendBox");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel("Hex:", this);
    m_field = new QLineEdit(this);
    m_field->setObjectName("HexSendField");
    m_field->setPlaceholderText("43 00 40 00 40 00 10 F8 00");
    m_field->setToolTip("Any command as hex bytes; it is sent, logged, recorded and simulated "
                        "like the command's own button");
    m_send = new QPushButton("Send", this);
    m_send->setObjectName("HexSendButton");
    m_info = new QLabel(this);
    m_info->setObjectName("HexSendInfo");
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setBuddy(m_field);
    row->addWidget(label);
    row->addWidget(m_field, 1);
    row->addWidget(m_send);
    row->addWidget(m_info, 2);
    connect(m_field, &QLineEdit::textChanged, this, [this] { Describe(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { SendClick(); });
    connect(m_send, &QPushButton::clicked, this, [this] { SendClick(); });
    Describe();
}

void HexSendBox::Describe() {
    const std::string info = DescribeHexCommand(m_field->text().toStdString());
    m_info->setText(QString::fromStdString(info));
    m_send->setEnabled(ParseHexBytes(m_field->text().toStdString()).has_value());
}

void HexSendBox::SendClick() {
    const std::optional<ByteString> bytes = ParseHexBytes(m_field->text().toStdString());
    if (!bytes) {
        m_info->setText(QString::fromStdString(DescribeHexCommand(m_field->text().toStdString())));
        return;
    }
    m_ctx.Send(*bytes);
}

} // namespace q7::ui
