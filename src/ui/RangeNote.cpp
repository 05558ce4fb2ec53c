/*
 * Words the notice for a spin box that is about to drop what was typed, naming the field by its
 * buddy label or, failing that, its object name.
 */
#include "ui/RangeNote.h"

#include <QLabel>
#include <QSpinBox>

namespace q7::ui {

namespace {

QString Caption(const QSpinBox& field) {
    if (const QWidget* parent = field.parentWidget())
        for (const QLabel* label : parent->findChildren<QLabel*>())
            if (label->buddy() == &field) {
                QString text = label->text().trimmed();
                if (text.endsWith(':'))
                    text.chop(1);
                // The mnemonic marker goes too, so "&Files:" becomes "Files".
                text.remove('&');
                if (!text.isEmpty())
                    return text;
            }
    return field.objectName();
}

} // namespace

std::optional<QString> OutOfRangeNote(const QSpinBox& field) {
    if (field.hasAcceptableInput())
        return std::nullopt;
    QString typed = field.cleanText().trimmed();
    if (typed.isEmpty())
        return std::nullopt; // nothing typed: the field keeps its value without a surprise
    // With limits 10 to 99, value 20 and "2" typed: "Files: 2 is outside 10 to 99; kept 20".
    return QString("%1: %2 is outside %3 to %4; kept %5")
        .arg(Caption(field), typed)
        .arg(field.minimum())
        .arg(field.maximum())
        .arg(field.value());
}

} // namespace q7::ui
