#pragma once

#include "base/parsed.h"

#include <QString>

#include <functional>
#include <stdexcept>

// A failure of an operation, carrying the text that the catch-all logs.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text);
    // The whole text; what() stops at a NUL the text may hold.
    QString text() const;

private:
    QString text_;
};

// Throws a Failure with the given text.
[[noreturn]] void fail(const QString& text);

// The catch-all: runs one step; whatever it throws is logged at INFO with its
// text (attributed to the caller's file and line) and the step ends quietly.
// Returns whether the step ran to its end.
bool run_guarded(const std::function<void()>& step, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE());

// Logs one text at INFO attributed to the caller's file and line.
void log_info(const QString& text, const char* file = __builtin_FILE(),
              int line = __builtin_LINE());

// Inside a step's body: the value, or the step is left by fail() with the text
// that says why there is none. A copy, so it holds for a temporary too.
template <typename T> T value_or_fail(const Parsed<T>& parsed) {
    if (!parsed)
        fail(parsed.error());
    return *parsed;
}
