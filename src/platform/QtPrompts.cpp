/*
 * Turns the program's requests for messages, questions, file names and colours into Qt's static
 * dialog calls, converting UTF-8 text on the way in and results on the way out. Each dialog call
 * blocks its caller in a nested event loop, so other events still run meanwhile. A cancelled file
 * or colour dialog comes back as nullopt. The busy cursor is counted, so calls that turn it on and
 * off must pair up.
 */
#include "platform/QtPrompts.h"

#include "link/MessageKind.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace q7 {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Q7 ROM Image (*.Q7Rom)", as the file dialogs take their filters. Qt reads the
// patterns in the brackets and separates them by blanks: "*.jpg;*.jpeg" would be one
// pattern that matches nothing.
QString FilterText(const FileFilter& filter) {
    if (filter.pattern.empty())
        return {};
    QString pattern = ToQ(filter.pattern);
    pattern.replace(';', ' ');
    return ToQ(filter.description) + " (" + pattern + ")";
}

// Entries without a pattern are skipped, so no empty filter lands between the ";;" separators: two
// entries give "A (*.a);;B (*.b)".
QString FilterText(const FileFilters& filters) {
    QStringList texts;
    for (const FileFilter& filter : filters)
        if (!filter.pattern.empty())
            texts << FilterText(filter);
    return texts.join(";;");
}

QString Caption() {
    return QApplication::applicationDisplayName();
}

} // namespace

void QtPrompts::Message(std::string_view text) {
    switch (MessageKindOf(text)) {
    case MessageKind::Error:
        QMessageBox::critical(m_parent, Caption(), ToQ(text));
        break;
    case MessageKind::Warning:
        QMessageBox::warning(m_parent, Caption(), ToQ(text));
        break;
    case MessageKind::Information:
        QMessageBox::information(m_parent, Caption(), ToQ(text));
        break;
    }
}

bool QtPrompts::Question(std::string_view text) {
    return QMessageBox::question(m_parent, Caption(), ToQ(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Enter answers No here, since that button is the default; only an explicit Yes returns true.
bool QtPrompts::QuestionDefaultNo(std::string_view text) {
    return QMessageBox::question(m_parent, Caption(), ToQ(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> QtPrompts::OpenFile(std::string_view title, const FileFilters& filters,
                                               const std::string& folder) {
    // ReadOnly keeps Qt's own dialog from renaming, deleting or creating files and folders.
    const QString name = QFileDialog::getOpenFileName(
        m_parent, ToQ(title), ToQ(folder), FilterText(filters), nullptr, QFileDialog::ReadOnly);
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

std::optional<std::string> QtPrompts::SaveFile(std::string_view title, const FileFilter& filter,
                                               const std::string& folder, bool confirmOverwrite) {
    QFileDialog::Options options;
    // With the dialog's own question off, an existing file's name is returned without a warning.
    if (!confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    const QString name = QFileDialog::getSaveFileName(m_parent, ToQ(title), ToQ(folder),
                                                      FilterText(filter), nullptr, options);
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

std::optional<PcColor> QtPrompts::ChooseColor(PcColor initial) {
    const QColor chosen = QColorDialog::getColor(QColor(initial.r, initial.g, initial.b), m_parent);
    // Cancelling yields an invalid colour, which must not be read as black.
    if (!chosen.isValid())
        return std::nullopt;
    return PcColor{static_cast<std::uint8_t>(chosen.red()),
                   static_cast<std::uint8_t>(chosen.green()),
                   static_cast<std::uint8_t>(chosen.blue())};
}

void QtPrompts::SetBusy(bool busy) {
    if (busy) {
        // Qt stacks override cursors, so only the outermost call sets one: on, on, off, off takes
        // the depth through 1, 2, 1, 0 and restores once. A surplus off at depth 0 is ignored.
        if (m_busyDepth++ == 0)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    } else if (m_busyDepth > 0) {
        if (--m_busyDepth == 0)
            QGuiApplication::restoreOverrideCursor();
    }
}

} // namespace q7
