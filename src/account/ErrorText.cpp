/*
 * Turns a caught exception_ptr into text by rethrowing it and matching its type: backend errors
 * give their full description, other std::exceptions go through describeError, and anything else
 * gives "unknown error".
 */
#include "account/ErrorText.h"

#include "platform/backend/BackendError.h"
#include "platform/foundation/Errors.h"

namespace tarrow {

QString describeException(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return describeError(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString fullErrorText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError& e) {
        return e.fullDescription();
    } catch (...) {
        return describeException(failure);
    }
}

} // namespace tarrow
