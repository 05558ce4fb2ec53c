#pragma once
// The one way a fallible operation reports: a value, or the message the user is shown.
// The message is complete as it stands ("Cannot read <path>: <reason>"); callers show
// or log it, they never parse it.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace q7 {

// The failure half of a Result: Result<T> converts from it.
struct Failure {
    std::string message;
};

inline Failure Fail(std::string message) {
    return Failure{std::move(message)};
}

template <typename T> class [[nodiscard]] Result {
  public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure.message)) {}

    bool Ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Only on success.
    T& Value() & { return std::get<0>(m_state); }
    const T& Value() const& { return std::get<0>(m_state); }
    T&& Value() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

    // Empty on success.
    const std::string& Message() const {
        static const std::string kNone;
        return Ok() ? kNone : std::get<1>(m_state);
    }

  private:
    std::variant<T, std::string> m_state;
};

// An operation that yields nothing but can fail.
struct Done {};
using Status = Result<Done>;

inline Status Success() {
    return Done{};
}

} // namespace q7
