#pragma once

#include "platform/foundation/Json.h"

#include <QList>
#include <QString>

namespace tarrow {

// One getting-started checklist item of the home page.
struct Tarrow101Item
{
    QString id;
    QString title;
    QString description;
    QString caption;
    QString videoURL;
    bool isCompleted = false;

    bool operator==(const Tarrow101Item&) const = default;

    // Throws DecodeError: every key is required.
    static Tarrow101Item fromJson(const Json& object);
    Json toJson() const;

    // The five items a new installation starts with, none completed.
    static QList<Tarrow101Item> defaultItems();
};

} // namespace tarrow
