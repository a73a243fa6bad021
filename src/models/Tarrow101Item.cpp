/*
 * Converts one getting-started checklist item to and from a JSON object and builds the list a new
 * installation starts with. fromJson reads all six keys through JsonReader's required lookups, and
 * toJson writes the same six keys back, so a round trip gives an equal item. defaultItems builds
 * each entry from UTF-8 literals and derives its video address from the item's id.
 */
#include "models/Tarrow101Item.h"

#include "models/JsonReader.h"

namespace tarrow {

Tarrow101Item Tarrow101Item::fromJson(const Json& object)
{
    JsonReader r(object);
    Tarrow101Item item;
    // Each required read throws on a missing or mistyped key, so a caller never receives a partly
    // filled item; the first bad key ends the decode.
    item.id = r.required<QString>("id");
    item.title = r.required<QString>("title");
    item.description = r.required<QString>("description");
    item.caption = r.required<QString>("caption");
    item.videoURL = r.required<QString>("videoURL");
    item.isCompleted = r.required<bool>("isCompleted");
    return item;
}

Json Tarrow101Item::toJson() const
{
    // The keys written here are exactly those fromJson requires, so the output of toJson always
    // decodes back to an equal item.
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["description"] = description;
    j["caption"] = caption;
    j["videoURL"] = videoURL;
    j["isCompleted"] = isCompleted;
    return j;
}

QList<Tarrow101Item> Tarrow101Item::defaultItems()
{
    // The helper never sets isCompleted, so every default item starts unfinished; the video path
    // takes the id as its file name, so id "sending-messages" gives a file named
    // sending-messages.mp4.
    auto item = [](const char* id, const char* title, const char* description, const char* caption) {
        Tarrow101Item i;
        i.id = QString::fromUtf8(id);
        i.title = QString::fromUtf8(title);
        i.description = QString::fromUtf8(description);
        i.caption = QString::fromUtf8(caption);
        i.videoURL = QStringLiteral("https://videos.tarrow.app/tutorials/%1.mp4").arg(i.id);
        return i;
    };
    // The list keeps this order; the "\n" inside some titles is part of the title text itself.
    return {
        item("tarrow-assistant", "Tarrow\nAssistant", "Figure out how to use 'Hey Tarrow'",
             "This video shows the cool features that 'Hey Tarrow' provides, as well as its autopilot "
             "capabilities."),
        item(
            "explore-settings", "Explore\nSettings", "Discover all the settings available in Tarrow",
            "This video shows how to explore all the settings available in Tarrow: specifically, binding new "
            "hotkeys, choosing preferred languages, as well as choosing a recommended microphone (built-in "
            "always, over AirPods)"),
        item("automatic-email-formatting", "Auto-Email Formatting",
             "See How Automatic Formatting Works (Email)",
             "This video shows how automatic formatting works for emails - automatically formatting headers, "
             "signatures, as well as the body. Try it out for yourself after!"),
        item("sending-messages", "More Use\nCases", "Try dictating text into any application",
             "Follow along and try sending a message to a friend after!"),
        item("auto-formatting-general", "Formatting Commands",
             "Learn how Tarrow can format, even without given formatting commands",
             "This video shows how even without explicit commands, Tarrow is able to format your input, just "
             "to "
             "your liking. Try it out in notes, make a list!"),
    };
}

} // namespace tarrow
