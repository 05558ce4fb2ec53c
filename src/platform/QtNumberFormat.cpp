#include "platform/QtNumberFormat.h"

namespace q7 {

namespace {

QLocale Grouped(QLocale locale) {
    // The "C" locale omits the thousands separator by default; times are grouped
    // in every locale.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

} // namespace

QtNumberFormat::QtNumberFormat() : m_locale(Grouped(QLocale::system())) {}

QtNumberFormat::QtNumberFormat(const QLocale& locale) : m_locale(Grouped(locale)) {}

std::string QtNumberFormat::Fixed(double value, int decimals) {
    return m_locale.toString(value, 'f', decimals).toStdString();
}

} // namespace q7
