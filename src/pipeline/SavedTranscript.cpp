/*
 * Converts a saved transcript to and from a JSON object, and builds one from a TranscriptItem.
 * Writing emits only the optional keys that hold a value. Reading requires string "id" and "text"
 * and treats an absent or null optional key as no value. It throws a RuntimeError naming the first
 * key that is missing or of the wrong type, so a bad file never yields a partial result.
 */
#include "pipeline/SavedTranscript.h"

#include "platform/foundation/Errors.h"

namespace tarrow {

namespace {
// Every single-key decoding failure ends here, with the key's name in the message.
[[noreturn]] void fail(const char* key)
{
    throw RuntimeError(
        QStringLiteral("The data couldn’t be read because \"%1\" is missing or of the wrong type.")
            .arg(QLatin1String(key)));
}

QString requiredString(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) fail(key);
    return QString::fromStdString(it->get<std::string>());
}

// Absent or null is no value; any other kind than expected fails the file.
const Json* optionalValue(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}
} // namespace

Json SavedTranscript::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["text"] = text;
    if (audioURL) j["audioURL"] = audioURL->toString(QUrl::FullyEncoded);
    // The date is stored as a plain number through json::toReferenceSeconds, and fromJson reads it
    // back with the matching fromReferenceSeconds.
    if (date) j["date"] = json::toReferenceSeconds(*date);
    if (recordingDuration) j["recordingDuration"] = *recordingDuration;
    return j;
}

SavedTranscript SavedTranscript::fromJson(const Json& object)
{
    if (!object.is_object())
        throw RuntimeError(
            QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    SavedTranscript t;
    t.id = requiredString(object, "id");
    t.text = requiredString(object, "text");
    if (const Json* v = optionalValue(object, "audioURL")) {
        if (!v->is_string()) fail("audioURL");
        const QUrl url(QString::fromStdString(v->get<std::string>()));
        // A string that QUrl rejects fails the whole file rather than being dropped as no
        // recording.
        if (!url.isValid()) fail("audioURL");
        t.audioURL = url;
    }
    if (const Json* v = optionalValue(object, "date")) {
        if (!v->is_number()) fail("date");
        t.date = json::fromReferenceSeconds(v->get<double>());
    }
    if (const Json* v = optionalValue(object, "recordingDuration")) {
        if (!v->is_number()) fail("recordingDuration");
        t.recordingDuration = v->get<double>();
    }
    return t;
}

SavedTranscript SavedTranscript::from(const TranscriptItem& item)
{
    return SavedTranscript{item.id, item.text, item.audioURL, item.date, item.recordingDuration};
}

} // namespace tarrow
