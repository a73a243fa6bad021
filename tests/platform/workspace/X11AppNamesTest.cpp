// Applications whose X11 class differs from their usual name get that name and identifier, so the
// exact name checks of the explorers hold; others keep what the window manager says.
#include "platform/workspace/linux/X11AppNames.h"

#include <gtest/gtest.h>

using namespace tarrow;

TEST(X11AppNamesTest, KnownClassesGetTheirUsualNames)
{
    struct Case
    {
        const char* wmClass;
        const char* wmInstance;
        const char* name;
        const char* id;
    };
    for (const Case& c :
         {Case{"Google-chrome", "google-chrome", "Google Chrome", "com.google.Chrome"},
          Case{"Slack", "slack", "Slack", "slack"}, Case{"Cursor", "cursor", "Cursor", "cursor"},
          Case{"google-chrome", "x", "google-chrome", "x"}}) {
        RunningApplication app;
        app.localizedName = QString::fromLatin1(c.wmClass);
        app.bundleIdentifier = QString::fromLatin1(c.wmInstance);
        applyKnownApplicationNames(app);
        EXPECT_EQ(app.localizedName, QString::fromLatin1(c.name)) << c.wmClass;
        EXPECT_EQ(app.bundleIdentifier, QString::fromLatin1(c.id)) << c.wmClass;
    }
}
