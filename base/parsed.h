#pragma once

// How the libraries below ui/ report a failure, one way for each kind of
// function:
// - a pure parser or check (no disk, no network) returns Parsed<T>: its value,
//   or the text that says why there is none; a check without a value returns
//   Checked;
// - a step that touches the disk or the network returns a StepResult (the kind
//   of failure and its message), or a struct that holds one beside its value;
// - fail() (a thrown Failure, base/guarded.h) only leaves a step's body
//   early; the step's public function catches it into its result
//   (value_or_fail there leaves a body with a parser's refusal). No public
//   interface throws a Failure.
// A result is never dropped: a caller that has nothing to add passes it on.

#include <QString>

#include <optional>
#include <utility>
#include <variant>

template <typename T> class Parsed {
public:
    // The value.
    Parsed(T value) : value_(std::move(value)) {}
    // No value, and why.
    static Parsed refused(QString why) {
        Parsed parsed;
        parsed.error_ = std::move(why);
        return parsed;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // The value; only when ok().
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    // The value, or `fallback` when there is none.
    T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    // Why there is no value; empty when ok().
    const QString& error() const { return error_; }

private:
    Parsed() = default;

    std::optional<T> value_;
    QString error_;
};

// The outcome of a pure check: it holds, or why not.
using Checked = Parsed<std::monostate>;

inline Checked check_holds() {
    return Checked(std::monostate{});
}
