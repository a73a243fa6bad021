#include "platform/workspace/linux/DesktopUrlOpener.h"

#include <gtest/gtest.h>

using namespace tarrow;

// The desktop opener is handed only web addresses: any other scheme would let a caller launch
// whatever handler the desktop has for it.
TEST(DesktopUrlOpener, RefusesEverythingButWebAddresses)
{
    DesktopUrlOpener opener;
    for (const char* url : {"file:///etc/passwd", "tarrow://reset-password", "javascript:alert(1)",
                            "not a url", "smb://host/share"})
        EXPECT_FALSE(opener.open(QUrl(QString::fromLatin1(url)))) << url;
}
