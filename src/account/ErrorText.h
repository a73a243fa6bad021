#pragma once

#include <QString>
#include <exception>

namespace tarrow {

// The user-facing text of a caught failure.
QString describeException(const std::exception_ptr& failure);
// The full text of a caught failure: a backend error with its code, status and path.
QString fullErrorText(const std::exception_ptr& failure);

} // namespace tarrow
