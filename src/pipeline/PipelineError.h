#pragma once

#include "platform/foundation/Errors.h"

namespace tarrow {

// A failure a pipeline stage cannot go past. showToast says whether the user is told at all.
class PipelineError : public Error
{
public:
    PipelineError(QString title, QString description, bool showToast = true)
        : Error(description), m_title(std::move(title)), m_description(std::move(description)),
          m_showToast(showToast)
    {
    }
    const QString& title() const noexcept { return m_title; }
    const QString& description() const noexcept { return m_description; }
    bool showToast() const noexcept { return m_showToast; }

private:
    QString m_title;
    QString m_description;
    bool m_showToast;
};

} // namespace tarrow
