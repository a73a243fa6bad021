#pragma once

#include <QString>
#include <exception>
#include <string>

namespace tarrow {

// Base of every error value the system throws: it carries the text a user may be shown.
class Error : public std::exception
{
public:
    explicit Error(QString description)
        : m_description(std::move(description)), m_utf8(m_description.toStdString())
    {
    }
    const QString& localizedDescription() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_description;
    std::string m_utf8;
};

// An error with a domain and a code, as the assistant and text recognition report their failures.
class DomainError : public Error
{
public:
    DomainError(QString domain, int code, QString description)
        : Error(std::move(description)), m_domain(std::move(domain)), m_code(code)
    {
    }
    const QString& domain() const noexcept { return m_domain; }
    int code() const noexcept { return m_code; }

private:
    QString m_domain;
    int m_code;
};

// A plain error with a fixed message ("No valid email found.").
class RuntimeError : public Error
{
public:
    explicit RuntimeError(QString description) : Error(std::move(description)) {}
    const QString& description() const noexcept { return localizedDescription(); }
};

// An operation that ran out of time. It has no message of its own, so it shows the generic error text.
class TimeoutError : public Error
{
public:
    explicit TimeoutError(QString operation)
        : Error(QStringLiteral("The operation couldn’t be completed. (TarrowMac.TimeoutError error 1.)")),
          m_operation(std::move(operation))
    {
    }
    const QString& operation() const noexcept { return m_operation; }

private:
    QString m_operation;
};

// Failures of the web API and the middleware requests.
class NetworkError : public Error
{
public:
    enum class Kind { authError, serverError, badURL, networkFailed, decodingFailed, invalidURL };

    static NetworkError authError(QString text) { return NetworkError(Kind::authError, std::move(text)); }
    static NetworkError serverError(QString text) { return NetworkError(Kind::serverError, std::move(text)); }
    // A refusal the service answered with this HTTP status.
    static NetworkError serverError(QString text, int status)
    {
        NetworkError e(Kind::serverError, std::move(text));
        e.m_status = status;
        return e;
    }
    static NetworkError badURL() { return NetworkError(Kind::badURL, {}); }
    static NetworkError networkFailed() { return NetworkError(Kind::networkFailed, {}); }
    static NetworkError decodingFailed() { return NetworkError(Kind::decodingFailed, {}); }
    static NetworkError invalidURL() { return NetworkError(Kind::invalidURL, {}); }

    Kind kind() const noexcept { return m_kind; }
    // The payload of authError and serverError; empty for the other cases.
    const QString& text() const noexcept { return m_text; }
    // The reply's HTTP status when a serverError says it; 0 otherwise.
    int status() const noexcept { return m_status; }

private:
    NetworkError(Kind kind, QString text) : Error(describe(kind, text)), m_kind(kind), m_text(std::move(text))
    {
    }
    static QString describe(Kind kind, const QString& text)
    {
        switch (kind) {
        case Kind::authError:
        case Kind::serverError:
            return text;
        case Kind::badURL:
        case Kind::invalidURL:
            return QStringLiteral("Invalid URL");
        case Kind::networkFailed:
            return QStringLiteral("Network connection failed");
        case Kind::decodingFailed:
            return QStringLiteral("Invalid response format");
        }
        return text;
    }

    Kind m_kind;
    QString m_text;
    int m_status = 0;
};

// The text a caught exception shows to a user.
inline QString describeError(const std::exception& e)
{
    if (auto* err = dynamic_cast<const Error*>(&e)) return err->localizedDescription();
    return QString::fromUtf8(e.what());
}

} // namespace tarrow
