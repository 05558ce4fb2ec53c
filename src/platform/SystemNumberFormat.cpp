#include "platform/SystemNumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace q7 {
namespace {

// "name.codeset@modifier" without the codeset and modifier.
std::string_view LocaleBase(std::string_view name) {
    return name.substr(0, name.find_first_of(".@"));
}

// The locales known to write numbers exactly as "C" does, checked against Qt's data in
// the tests. Empty stands for an unset variable.
bool ReadsAsC(std::string_view name) {
    static constexpr std::string_view kSame[] = {
        "", "C", "POSIX", "en", "en_US", "en_GB", "en_AU", "en_CA", "en_IE", "en_NZ",
    };
    const std::string_view base = LocaleBase(name);
    for (const std::string_view same : kSame)
        if (base == same)
            return true;
    return false;
}

// Digits of value (not negative, finite) with `decimals` fraction digits, exactly
// rounded as printf would write them.
std::string Printed(double value, int decimals) {
    // The largest double has 309 digits before the point.
    std::string text(static_cast<std::size_t>(decimals) + 320, '\0');
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value,
                                         std::chars_format::fixed, decimals);
    text.resize(ec == std::errc() ? static_cast<std::size_t>(end - text.data()) : 0);
    return text;
}

} // namespace

std::string CLocaleFixed(double value, int decimals) {
    if (std::isnan(value))
        return "nan";
    // Negative zero is written as zero; a negative value that rounds to zero keeps its sign.
    const bool negative = value < 0;
    if (std::isinf(value))
        return negative ? "-inf" : "inf";
    decimals = std::max(decimals, 0);
    const double magnitude = std::fabs(value);
    // printf rounds a tie to even; the window rounds it away from zero. Twenty digits
    // more tell which side of the last kept digit the value lies on, unless they read
    // as a tie: then all digits of the value (a double has at most 1074 after the
    // point) tell whether it is one.
    constexpr int kGuard = 20;
    std::string text = Printed(magnitude, decimals + kGuard);
    const std::size_t point = text.find('.');
    const std::string_view guard = std::string_view(text).substr(point + 1 + decimals);
    bool up = guard[0] > '5';
    if (guard[0] == '5') {
        up = guard.find_first_not_of('0', 1) != std::string_view::npos;
        if (!up) {
            const std::string exact = Printed(magnitude, 1100);
            up = exact[exact.find('.') + 1 + decimals] >= '5';
        }
    }
    std::string digits = text.substr(0, point) + text.substr(point + 1, decimals);
    if (up) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    const std::size_t wholeDigits = digits.size() - static_cast<std::size_t>(decimals);
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < wholeDigits; ++i) {
        if (i != 0 && (wholeDigits - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    if (decimals > 0) {
        out += '.';
        out.append(digits, wholeDigits, std::string::npos);
    }
    return out;
}

bool NumbersReadAsC(const std::function<const char*(const char*)>& env) {
    const auto get = [&](const char* name) -> std::string_view {
        const char* value = env(name);
        return value != nullptr ? value : "";
    };
    // The numbers' separators follow LC_ALL, else LC_NUMERIC, else LANG; the rest of the
    // locale's rules (the grouping) the language the messages are in, which LANGUAGE may
    // name. All of them must agree with "C" for the texts to be made here.
    const std::string_view all = get("LC_ALL");
    const std::string_view lang = get("LANG");
    const std::string_view numeric = all.empty() ? get("LC_NUMERIC") : all;
    const std::string_view messages = all.empty() ? get("LC_MESSAGES") : all;
    if (!ReadsAsC(numeric.empty() ? lang : numeric) ||
        !ReadsAsC(messages.empty() ? lang : messages))
        return false;
    std::string_view languages = get("LANGUAGE");
    while (!languages.empty()) {
        const std::size_t colon = languages.find(':');
        if (!ReadsAsC(languages.substr(0, colon)))
            return false;
        languages = colon == std::string_view::npos ? "" : languages.substr(colon + 1);
    }
    return true;
}

SystemNumberFormat::SystemNumberFormat(std::vector<std::string> folders)
    : m_folders(std::move(folders)), m_plain(NumbersReadAsC(&std::getenv)) {}

SystemNumberFormat::~SystemNumberFormat() {
    // The format's code lives in the module: it goes before the module does.
    m_format.reset();
    m_module.reset();
}

std::string SystemNumberFormat::Fixed(double value, int decimals) {
    if (!m_plain && !m_tried) {
        m_tried = true;
        Result<LoadedModule> module =
            LoadedModule::Load(m_folders, kNumberModuleFile, kNumberModuleEntry);
        if (!module) {
            m_error = module.Message();
        } else {
            using Make = NumberFormat* (*)();
            const auto make = reinterpret_cast<Make>(module->Entry());
            m_module.emplace(std::move(*module));
            m_format.reset(make());
        }
    }
    if (m_format)
        return m_format->Fixed(value, decimals);
    return CLocaleFixed(value, decimals);
}

} // namespace q7
