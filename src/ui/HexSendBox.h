#pragma once
// A field for any command in hexadecimal ("43 00 40 00 40 00 10 F8 00"). While the user
// types it names the command from the opcode table with the reply it waits for and
// its time-out; "Send" (or Enter) sends it as a panel button would, through the
// window's guarded Send: logged, recorded and simulated alike. A command the module
// would cut at another length (it would take the next commands' bytes as the rest of
// this one) goes out only after a second, explicit yes.

#include "link/Bytes.h"

#include <QStringList>
#include <QWidget>

#include <span>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace q7::ui {

class PanelSender;

// What the field says about its text: empty for no text, or a problem, or the
// command's name, reply length and time-out; for a command whose length is not the one
// the module cuts on this device class, that length and how many bytes were given.
std::string DescribeHexCommand(const std::string& text, int deviceClass = 0,
                               bool newImageFormat = true);

// Empty when the module takes exactly these bytes as one command on this device class;
// otherwise what it expects instead ("Circle takes 8 bytes here, 2 given").
std::string HexLengthProblem(std::span<const Byte> bytes, int deviceClass, bool newImageFormat);

class HexSendBox : public QWidget {
    Q_OBJECT
  public:
    explicit HexSendBox(PanelSender& ctx, QWidget* parent = nullptr);

    QLineEdit* Field() const { return m_field; }
    QLabel* Info() const { return m_info; }
    void SendClick();
    // The texts sent, oldest first; Up and Down in the field walk through them.
    const QStringList& History() const { return m_history; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Describe();
    void Remember(const QString& text);
    void Recall(int step);

    PanelSender& m_ctx;
    QLineEdit* m_field = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_send = nullptr;
    QStringList m_history;
    int m_recalled = -1; // index into m_history while walking it, else -1
};

} // namespace q7::ui
