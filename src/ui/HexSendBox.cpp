/*
 * Turns typed hex text into a command, explains it while it is being typed and sends it on
 * request. Each change of the text runs through DescribeHexCommand, which parses it, lets
 * HexLengthProblem compare its length with the module's rules and otherwise reports the reply to
 * expect. SendClick repeats the parse and the length check on its own, asks the user if the length
 * is wrong, then stores the text in the history and hands the bytes to the PanelSender. Up and
 * Down reach that history through an event filter on the field.
 */
#include "ui/HexSendBox.h"

#include "link/Bytes.h"
#include "link/Engine.h"
#include "protocol/CommandLength.h"
#include "protocol/OpcodeTable.h"
#include "ui/PanelSender.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace q7::ui {

namespace {

// As many entries as a session of typing needs; the oldest go first.
constexpr int kHistoryMax = 100;

std::string BytesText(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

} // namespace

// Compares the number of bytes given with the length the module would cut, and returns a sentence
// for the user when they differ. An empty string means no objection, which also covers empty input
// and commands carried out on the PC.
std::string HexLengthProblem(std::span<const Byte> bytes, int deviceClass, bool newImageFormat) {
    if (bytes.empty())
        return {};
    const OpcodeEntry entry = LookupOpcode(bytes);
    if (entry.ExecutedOnPc())
        return {}; // never reaches the module
    const CommandLengthResult length =
        CommandLength(bytes, deviceClass, LengthRules::Module, newImageFormat);
    const std::string name(entry.name);
    switch (length.kind) {
    case CommandLengthResult::Kind::Ok:
        // The length can be known and still not match: 9 bytes for a command of 8 leave one over,
        // which is reported as "takes 8 bytes here, 9 given".
        if (length.length == bytes.size())
            return {};
        return name + " takes " + BytesText(length.length) + " here, " +
               std::to_string(bytes.size()) + " given";
    case CommandLengthResult::Kind::NeedMore:
        // A length above 0 is already known although bytes are missing, so it can be named; with 0
        // only the incompleteness can be reported.
        if (length.length > 0)
            return name + " takes " + BytesText(length.length) + " here, " +
                   std::to_string(bytes.size()) + " given";
        return name + " is not complete: " + BytesText(bytes.size()) + " given";
    case CommandLengthResult::Kind::Unhandled:
        break;
    }
    return "The module does not know this command (" + length.message + ")";
}

// The checks run from the coarsest to the finest: no text, not hex, wrong length, and only then
// the description of a command that fits.
std::string DescribeHexCommand(const std::string& text, int deviceClass, bool newImageFormat) {
    // Text made of separators alone counts as no text, so a blank or a comma typed first does not
    // bring up the hex error.
    if (text.find_first_not_of(" ,\t") == std::string::npos)
        return {};
    const std::optional<ByteString> bytes = ParseHexBytes(text);
    if (!bytes)
        return "Not hex bytes: pairs of digits 0-9 A-F, blanks or commas between";
    if (std::string problem = HexLengthProblem(*bytes, deviceClass, newImageFormat);
        !problem.empty())
        return problem;
    const OpcodeEntry entry = LookupOpcode(*bytes);
    std::string info = std::string(entry.name) + ": ";
    info += BytesText(bytes->size());
    // Tested before the reply length, so a PC command is never described as waiting for the
    // module. Otherwise an entry with replyLength 1 and timeoutMs 500 ends in "waits 500 ms for 1
    // reply byte".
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
    // Key presses go to the field, not to this parent widget, so the arrow keys can only be caught
    // by a filter.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this] { Describe(); });
    // Enter arrives here even while the Send button is disabled, which is why SendClick has to
    // check the text itself.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { SendClick(); });
    connect(m_send, &QPushButton::clicked, this, [this] { SendClick(); });
    Describe();
}

namespace {

// Looks the check box up by object name in the whole window at each call, so its current state
// counts. Without such a box, as when the field stands alone, the new format is assumed.
bool NewImageFormat(const QWidget* field) {
    // The module's image format, as the status query and "New Fmt Images" set it.
    const QWidget* window = field->window();
    const auto* box = window ? window->findChild<QCheckBox*>("CheckBoxV2Images") : nullptr;
    return !box || box->isChecked();
}

} // namespace

void HexSendBox::Describe() {
    const std::string info = DescribeHexCommand(m_field->text().toStdString(), m_ctx.DeviceClass(),
                                                NewImageFormat(this));
    m_info->setText(QString::fromStdString(info));
    // Only text that does not parse disables the button; a wrong length leaves it enabled, because
    // SendClick lets the user confirm it.
    m_send->setEnabled(ParseHexBytes(m_field->text().toStdString()).has_value());
}

void HexSendBox::SendClick() {
    const std::optional<ByteString> bytes = ParseHexBytes(m_field->text().toStdString());
    if (!bytes) {
        Describe();
        return;
    }
    // Worked out again instead of taken from the label: the device class or the image format may
    // have changed since the last keystroke.
    const std::string problem = HexLengthProblem(*bytes, m_ctx.DeviceClass(), NewImageFormat(this));
    if (!problem.empty() &&
        !m_ctx.GetPrompts().QuestionDefaultNo(
            problem +
            ".\nThe module would take the bytes of the next commands as the rest of this one "
            "(or run the surplus as a command of its own).\nSend it anyway?"))
        return;
    // Done before the send, during which events may be processed and the field may change.
    Remember(m_field->text());
    m_ctx.Send(*bytes);
}

// Makes the text the newest entry and ends any walk through the history. Resetting m_recalled
// first matters, since the removals below shift the indexes.
void HexSendBox::Remember(const QString& text) {
    m_recalled = -1;
    if (!m_history.isEmpty() && m_history.back() == text)
        return;
    // A repeated text moves to the end instead of appearing twice: A, B, C becomes B, C, A when A
    // is sent again. The comparison is exact, so other spacing makes another entry.
    m_history.removeAll(text);
    m_history.push_back(text);
    while (m_history.size() > kHistoryMax)
        m_history.pop_front();
}

// Moves through the history by step, -1 to older and 1 to newer entries. With three entries, four
// presses of Up show indexes 2, 1, 0 and 0; Down then shows 1 and 2, and a third Down clears the
// field and ends the walk.
void HexSendBox::Recall(int step) {
    if (m_history.isEmpty())
        return;
    const int last = static_cast<int>(m_history.size()) - 1;
    if (m_recalled < 0) {
        if (step > 0)
            return; // Down below the newest entry: nothing newer to show
        m_recalled = last;
    } else {
        m_recalled += step;
    }
    if (m_recalled > last) {
        m_recalled = -1;
        m_field->clear();
        return;
    }
    m_recalled = std::max(m_recalled, 0);
    // Setting the text emits textChanged, so the recalled command is described as if it had been
    // typed.
    m_field->setText(m_history[m_recalled]);
}

bool HexSendBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Recall(key == Qt::Key_Up ? -1 : 1);
            // Returning true consumes the key, so the line edit does not see it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace q7::ui
