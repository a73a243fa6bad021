#pragma once

#include "platform/foundation/Errors.h"

namespace tarrow {

// A failure of on-device text recognition, with the domain and code the caller may print.
class OcrError : public Error
{
public:
    OcrError(QString domain, int code, QString description)
        : Error(std::move(description)), m_domain(std::move(domain)), m_code(code)
    {
    }
    const QString& domain() const noexcept { return m_domain; }
    int code() const noexcept { return m_code; }

private:
    QString m_domain;
    int m_code;
};

} // namespace tarrow
