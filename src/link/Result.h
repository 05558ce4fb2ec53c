#pragma once
// The one way a fallible operation reports: a value, or the message the user is shown.
// The message is complete as it stands ("Cannot read <path>: <reason>"); callers show
// or log it, they never parse it.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace q7 {

// The failure half of a Result: Result<T> converts from it. The code is for callers
// that must tell failures apart (a system error number, or a code of the operation's
// own); zero when the message is all there is.
struct Failure {
    std::string message;
    int code = 0;
};

inline Failure Fail(std::string message, int code = 0) {
    return Failure{std::move(message), code};
}

template <typename T> class [[nodiscard]] Result {
  public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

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
        return Ok() ? kNone : std::get<1>(m_state).message;
    }
    // Zero on success, and on a failure that carries no code.
    int Code() const { return Ok() ? 0 : std::get<1>(m_state).code; }
    // Only on failure: passes it on as another Result's failure.
    Failure AsFailure() const { return std::get<1>(m_state); }

  private:
    std::variant<T, Failure> m_state;
};

// An operation that yields nothing but can fail.
struct Done {};
using Status = Result<Done>;

inline Status Success() {
    return Done{};
}

} // namespace q7
