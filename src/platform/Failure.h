#pragma once

#include <QString>

#include <optional>
#include <utility>

// How every layer says that something failed: a code and a reason for the
// user. The code is the platform's error number (errno) where the system
// gave one, else -1; callers that show a number show this one.
struct Failure {
    int code = -1;
    QString reason;
};

// The reason for an error number as the system words it ("Permission
// denied").
QString errorText(int error);

// A failure for an error number, worded by errorText.
Failure failureOf(int error);

// A value, or the failure that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return !m_failure.has_value(); }
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T value() && { return std::move(*m_value); }
    const Failure &failure() const { return *m_failure; }
    // 0 on success, else the failure's code.
    int code() const { return m_failure ? m_failure->code : 0; }

private:
    std::optional<T> m_value;
    std::optional<Failure> m_failure;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)) {}
    // Success for 0, else the failure for that error number.
    static Result fromError(int error) { return error == 0 ? Result() : Result(failureOf(error)); }

    bool ok() const { return !m_failure.has_value(); }
    const Failure &failure() const { return *m_failure; }
    int code() const { return m_failure ? m_failure->code : 0; }

private:
    std::optional<Failure> m_failure;
};
