// Main of the X11 test program: the X server (and a session bus) must exist before the Qt
// application connects to them, so they start here, once per test process.
#include "X11TestEnvironment.h"
#include "support/BrokenPipes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tarrow::test {
XvfbServer* X11TestEnvironment::xserver = nullptr;
DbusSession* X11TestEnvironment::session = nullptr;

void markActive(const QByteArray& display, unsigned long window, bool focus)
{
    Display* dpy = XOpenDisplay(display.constData());
    ASSERT_NE(dpy, nullptr);
    const long value = long(window);
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    if (focus) XSetInputFocus(dpy, Window(window), RevertToParent, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}
} // namespace tarrow::test

int main(int argc, char** argv)
{
    using namespace tarrow::test;
    reportBrokenPipesAsErrors();
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarrow-x11-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8() + "/runtime");

    XvfbServer server;
    DbusSession session;
    std::vector<std::string> serverArgs;
#ifdef TARROW_XVFB_AUTO_REPEAT_MS
    // Keys repeat after this long, as on desktops whose users set a short repeat delay.
    const std::string repeat = std::to_string(TARROW_XVFB_AUTO_REPEAT_MS);
    serverArgs = {"-ardelay", repeat, "-arinterval", repeat};
#endif
    if (!::testing::GTEST_FLAG(list_tests) && server.start(serverArgs)) {
        X11TestEnvironment::xserver = &server;
        qputenv("DISPLAY", server.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (session.start()) {
            X11TestEnvironment::session = &session;
            qputenv("DBUS_SESSION_BUS_ADDRESS", session.address());
        }
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int code;
    {
        QGuiApplication app(argc, argv);
        code = RUN_ALL_TESTS();
    }
    return code;
}
