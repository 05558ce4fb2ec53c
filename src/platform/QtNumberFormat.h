#pragma once
// Numbers in the system locale, with its decimal and thousands separators.

#include "link/Services.h"

#include <QLocale>

namespace q7 {

class QtNumberFormat : public NumberFormat {
  public:
    QtNumberFormat();
    // For tests and for a locale other than the system's.
    explicit QtNumberFormat(const QLocale& locale);

    std::string Fixed(double value, int decimals) override;

  private:
    QLocale m_locale;
};

} // namespace q7
