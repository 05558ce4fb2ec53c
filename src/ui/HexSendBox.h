#pragma once
// A field for any command in hexadecimal ("43 00 40 00 40 00 10 F8 00"). While the user
// types it names the command from the opcode table with the reply it waits for and
// its time-out; "Send" (or Enter) sends it as a panel button would, through the
// window's guarded Send: logged, recorded and simulated alike.

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace q7::ui {

class PanelSender;

// What the field says about its text: empty for no text, or a problem, or the
// command's name, reply length and time-out.
std::string DescribeHexCommand(const std::string& text);

class HexSendBox : public QWidget {
    Q_OBJECT
  public:
    explicit HexSendBox(PanelSender& ctx, QWidget* parent = nullptr);

    QLineEdit* Field() const { return m_field; }
    QLabel* Info() const { return m_info; }
    void SendClick();

  private:
    void Describe();

    PanelSender& m_ctx;
    QLineEdit* m_field = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace q7::ui
