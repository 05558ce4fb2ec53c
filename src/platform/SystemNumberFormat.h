#pragma once
// Numbers in the system locale with the texts of the window's QtNumberFormat, without
// loading Qt where that is not needed: in the "C" locale and in the English locales
// whose numbers read the same (1,234.567) the texts are made here; in any other locale
// they come from a module (Qt Core's locale data) loaded on the first number.

#include "link/Services.h"
#include "platform/LoadedModule.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace q7 {

// The "C" locale's text of value with that many decimals, as the window writes it:
// '.' decimal, ',' thousands, rounded half away from zero on the exact value.
std::string CLocaleFixed(double value, int decimals);

// Whether the locale the environment names (LC_ALL, LC_NUMERIC, LC_MESSAGES, LANG,
// LANGUAGE, as the window's Qt reads them) writes numbers as the "C" locale does.
// `env` returns the variable's value, or null when it is unset.
bool NumbersReadAsC(const std::function<const char*(const char*)>& env);

// The module's file name and its one entry point, extern "C", returning a new
// NumberFormat for the system locale.
inline constexpr const char* kNumberModuleFile = "libq7numbers.so";
inline constexpr const char* kNumberModuleEntry = "q7_make_number_format";

class SystemNumberFormat : public NumberFormat {
  public:
    // `folders`: where the module is looked for, in order, each ending in a separator.
    explicit SystemNumberFormat(std::vector<std::string> folders);
    ~SystemNumberFormat() override;
    SystemNumberFormat(const SystemNumberFormat&) = delete;
    SystemNumberFormat& operator=(const SystemNumberFormat&) = delete;

    std::string Fixed(double value, int decimals) override;

    // Why the locale's texts fell back to the "C" form (empty while they did not).
    const std::string& LoadError() const { return m_error; }

  private:
    std::vector<std::string> m_folders;
    bool m_plain;
    bool m_tried = false;
    std::optional<LoadedModule> m_module;
    std::unique_ptr<NumberFormat> m_format;
    std::string m_error;
};

} // namespace q7
