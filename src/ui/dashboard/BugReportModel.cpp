/*
 * Serializes the bug-report body to and from JSON through two tables of pointers to members, so
 * writing and reading walk the same keys in the same order. It also holds the fixed severity list.
 * toJson always writes the three texts, even when empty, and writes an optional only when it holds
 * a value; fromJson requires the texts and reads each optional as absent or present.
 */
#include "ui/dashboard/BugReportModel.h"

#include "models/JsonReader.h"

namespace tarrow {

namespace {

// One table drives both directions, so each key is spelled once.
struct TextField
{
    const char* key;
    // A pointer to member: this->*member or m.*member reaches that field of a given report.
    QString BugReportModel::*member;
};
struct OptionalField
{
    const char* key;
    std::optional<QString> BugReportModel::*member;
};
constexpr TextField textFields[] = {{"description", &BugReportModel::description},
                                    {"steps", &BugReportModel::steps},
                                    {"severity", &BugReportModel::severity}};
constexpr OptionalField optionalFields[] = {{"userId", &BugReportModel::userId},
                                            {"userEmail", &BugReportModel::userEmail},
                                            {"appVersion", &BugReportModel::appVersion},
                                            {"osVersion", &BugReportModel::osVersion}};

} // namespace

Json BugReportModel::toJson() const
{
    Json j = Json::object();
    for (const auto& f : textFields)
        j[f.key] = (this->*f.member).toStdString();
    for (const auto& f : optionalFields)
        if (const auto& v = this->*f.member) j[f.key] = v->toStdString();
    return j;
}

BugReportModel BugReportModel::fromJson(const Json& object)
{
    JsonReader r(object);
    BugReportModel m;
    for (const auto& f : textFields)
        m.*f.member = r.required<QString>(f.key);
    for (const auto& f : optionalFields)
        m.*f.member = r.optional<QString>(f.key);
    return m;
}

const QStringList& bugSeverities()
{
    static const QStringList list{QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"),
                                  QStringLiteral("Critical")};
    return list;
}

} // namespace tarrow
