// What an operation that can fail gives back: its value, or the words that
// say why it failed, as the operator reads them (naming the file or value and
// what is wrong); empty words mean that it succeeded. The program's other
// values that carry their failure (a seal image, a job's plan) have the same
// shape: a field `error` and ok().
#pragma once

#include <QString>

namespace qm::platform {

// [[nodiscard]]: a failure is never dropped unseen.
template <class T = void>
struct [[nodiscard]] Result {
    T value{};      // meaningful only when ok()
    QString error{};  // why it failed; empty when it did not
    bool ok() const { return error.isEmpty(); }
};

// An operation that gives nothing but whether it succeeded.
template <>
struct [[nodiscard]] Result<void> {
    QString error{};
    bool ok() const { return error.isEmpty(); }
};
using Outcome = Result<void>;

}  // namespace qm::platform
