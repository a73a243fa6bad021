// The frontmost application and launches: the sim workspace, and the window manager's EWMH
// properties read from a private Xvfb (the test plays the window manager and sets them itself).
#include "XvfbServer.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "platform/workspace/sim/SimWorkspace.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <vector>
// Last: Xlib's macros (None, Bool…) would clash with the headers above.
#include "support/MissingTool.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

using namespace tarrow;

namespace {

// An application in the running list becomes frontmost only once its pid is set; launch both
// announces the application and adds it to the list.
TEST(SimWorkspaceTest, FrontmostByPidAndLaunchCarriesTheApplication)
{
    SimWorkspace workspace;
    RunningApplication notes;
    notes.pid = 5;
    notes.localizedName = QStringLiteral("Notes");
    workspace.setRunningApplications({notes});
    // Running but not yet frontmost, so nothing is reported.
    EXPECT_FALSE(workspace.frontmostApplication().has_value());
    workspace.setFrontmostPid(5);
    EXPECT_EQ(workspace.frontmostApplication()->localizedName, "Notes");

    QVariantMap seen;
    QObject::connect(&workspace, &Workspace::didLaunchApplication,
                     [&](const QVariantMap& info) { seen = info; });
    RunningApplication mail;
    mail.pid = 6;
    workspace.launch(mail);
    // The launch info carries the RunningApplication under Workspace::applicationKey.
    EXPECT_EQ(seen.value(Workspace::applicationKey).value<RunningApplication>().pid, 6);
    // Notes plus mail.
    EXPECT_EQ(workspace.runningApplications().size(), 2);
}

// Plays the window manager: client windows with EWMH properties, the root's active window and list.
class FakeWindowManager
{
public:
    // Opens its own Xlib connection; the pointer is null when the display cannot be opened, which
    // ok() reports.
    explicit FakeWindowManager(const QByteArray& display) : m_dpy(XOpenDisplay(display.constData())) {}
    ~FakeWindowManager()
    {
        if (m_dpy) XCloseDisplay(m_dpy);
    }
    bool ok() const { return m_dpy != nullptr; }

    // Creates a window with _NET_WM_PID, WM_CLASS and optionally _NET_WM_NAME, and appends it to
    // the root's _NET_CLIENT_LIST. It then calls XSync, so the server holds every change before
    // the workspace reads them on its own connection.
    Window addClient(long pid, const char* wmClass, size_t wmClassLength, const char* title)
    {
        Window w = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 10, 10, 0, 0, 0);
        setCardinals(w, "_NET_WM_PID", {pid});
        // The length is passed in because WM_CLASS holds two NUL-separated strings, and strlen
        // would stop at the first NUL.
        XChangeProperty(m_dpy, w, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(wmClass), int(wmClassLength));
        if (title) {
            XChangeProperty(m_dpy, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title), int(strlen(title)));
        }
        m_clients.push_back(long(w));
        // The whole list is replaced each time and typed WINDOW.
        setCardinals(DefaultRootWindow(m_dpy), "_NET_CLIENT_LIST", m_clients, XA_WINDOW);
        XSync(m_dpy, False);
        return w;
    }
    void activate(Window w)
    {
        setCardinals(DefaultRootWindow(m_dpy), "_NET_ACTIVE_WINDOW", {long(w)}, XA_WINDOW);
        XSync(m_dpy, False);
    }
    // A client window with neither pid nor names; the test sets whatever it needs on it.
    Window addBareClient()
    {
        Window w = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 10, 10, 0, 0, 0);
        m_clients.push_back(long(w));
        setCardinals(DefaultRootWindow(m_dpy), "_NET_CLIENT_LIST", m_clients, XA_WINDOW);
        XSync(m_dpy, False);
        return w;
    }
    // Writes any 8-bit text property under the given type name, so tests can choose STRING,
    // UTF8_STRING or COMPOUND_TEXT.
    void setText(Window w, const char* name, const char* type, const QByteArray& bytes)
    {
        XChangeProperty(m_dpy, w, atom(name), atom(type), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
        XSync(m_dpy, False);
    }
    void remove(Window w, const char* name)
    {
        XDeleteProperty(m_dpy, w, atom(name));
        XSync(m_dpy, False);
    }
    // Xlib's own COMPOUND_TEXT encoding of a UTF-8 text.
    QByteArray compoundText(const QByteArray& utf8)
    {
        char* list[] = {const_cast<char*>(utf8.constData())};
        XTextProperty prop{};
        // Returns empty when Xlib cannot encode the text; the test asserts against that.
        if (Xutf8TextListToTextProperty(m_dpy, list, 1, XCompoundTextStyle, &prop) != Success) return {};
        // Copied out before XFree releases Xlib's buffer.
        QByteArray out(reinterpret_cast<const char*>(prop.value), int(prop.nitems));
        XFree(prop.value);
        return out;
    }
    // _NET_WM_ICON holds, for each size in turn, a width, a height and then width × height pixels.
    void setIcon(Window w, std::vector<long> data)
    {
        setCardinals(w, "_NET_WM_ICON", data);
        XSync(m_dpy, False);
    }

private:
    Atom atom(const char* name) { return XInternAtom(m_dpy, name, False); }
    // Format-32 data is handed to Xlib as an array of long, one element per value.
    void setCardinals(Window w, const char* name, const std::vector<long>& values, Atom type = XA_CARDINAL)
    {
        XChangeProperty(m_dpy, w, atom(name), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
    }
    Display* m_dpy;
    std::vector<long> m_clients;
};

// Each test gets its own Xvfb and its own window manager connection.
class X11WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.start()) TARROW_MISSING_TOOL() << "Xvfb is not available";
        wm = std::make_unique<FakeWindowManager>(server.display());
        ASSERT_TRUE(wm->ok());
    }
    test::XvfbServer server;
    std::unique_ptr<FakeWindowManager> wm;
};

TEST_F(X11WorkspaceTest, FrontmostApplicationComesFromTheActiveWindow)
{
    X11Workspace workspace(server.display());
    // Before any activate call, the root names no active window.
    EXPECT_FALSE(workspace.frontmostApplication().has_value()) << "no active window";

    // sizeof counts the trailing NUL, so both strings go in whole. The first becomes
    // bundleIdentifier and the second localizedName.
    const char editorClass[] = "gedit\0Gedit";
    const Window editor = wm->addClient(4242, editorClass, sizeof editorClass, "Notes – café");
    // Two icon sizes: 1x1 and 2x2; the larger one is kept.
    wm->setIcon(editor, {1, 1, long(0xff0000ff), 2, 2, long(0xff00ff00), long(0xff00ff00), long(0xff00ff00),
                         long(0xff00ff00)});
    wm->activate(editor);

    const auto app = workspace.frontmostApplication();
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->pid, 4242);
    EXPECT_EQ(app->localizedName, "Gedit");
    EXPECT_EQ(app->bundleIdentifier, "gedit");
    EXPECT_EQ(app->windowTitle, QStringLiteral("Notes – café"));
    // The 1x1 entry takes 3 values and the 2x2 entry takes 6, nine in all; the 2x2 entry becomes
    // the icon.
    EXPECT_EQ(app->icon.size(), QSize(2, 2));
    EXPECT_EQ(app->icon.pixel(1, 1), 0xff00ff00u);

    const char bareClass[] = "";
    // An empty class of length 0 and no title: the names come back absent, not as empty strings.
    const Window bare = wm->addClient(7, bareClass, 0, nullptr);
    wm->activate(bare);
    const auto unnamed = workspace.frontmostApplication();
    ASSERT_TRUE(unnamed.has_value());
    EXPECT_FALSE(unnamed->localizedName.has_value());
    EXPECT_FALSE(unnamed->windowTitle.has_value());
}

TEST_F(X11WorkspaceTest, NewProcessesInTheClientListAreReportedAsLaunches)
{
    const char cls[] = "term\0Term";
    // Added before the workspace exists, so pid 100 already counts as running and is never
    // reported.
    wm->addClient(100, cls, sizeof cls, "one");
    X11Workspace workspace(server.display());
    QList<qint32> launched;
    QObject::connect(&workspace, &Workspace::didLaunchApplication, [&](const QVariantMap& info) {
        launched << info.value(Workspace::applicationKey).value<RunningApplication>().pid;
    });
    // A second window of pid 100 is not a launch; only pid 200 is.
    wm->addClient(100, cls, sizeof cls, "second window, same process");
    wm->addClient(200, cls, sizeof cls, "new process");
    // Told by the window manager's change: nothing here moves a clock or polls.
    EXPECT_TRUE(test::waitUntil([&] { return !launched.isEmpty(); }));
    EXPECT_EQ(launched, QList<qint32>({200}));
    // Two distinct pids: 100 and 200.
    EXPECT_EQ(workspace.runningApplications().size(), 2);

    wm->addClient(300, cls, sizeof cls, "another");
    EXPECT_TRUE(test::waitUntil([&] { return launched.size() == 2; }));
    EXPECT_EQ(launched, QList<qint32>({200, 300})) << "each later change is read again";
}

TEST_F(X11WorkspaceTest, TitlesAreDecodedByTheirPropertyType)
{
    X11Workspace workspace(server.display());
    const char cls[] = "term\0Term";
    const Window w = wm->addClient(300, cls, sizeof cls, nullptr);
    wm->activate(w);
    const QString greek = QStringLiteral("Καλημέρα café");
    const QByteArray compound = wm->compoundText(greek.toUtf8());
    ASSERT_FALSE(compound.isEmpty());
    // Escape sequences make the encoded bytes differ from plain UTF-8, so this case really tests
    // the decoding.
    ASSERT_NE(compound, greek.toUtf8()) << "compound text carries escape sequences";
    struct Case
    {
        const char* property;
        const char* type;
        QByteArray bytes;
        QString title;
    };
    // Every case writes to the same window in order. _NET_WM_NAME comes last because, once set, it
    // would hide every WM_NAME case.
    const Case cases[] = {
        {"WM_NAME", "STRING", QByteArray("Caf\xe9 menu"), QStringLiteral("Café menu")}, // Latin-1
        {"WM_NAME", "UTF8_STRING", QStringLiteral("Café menu").toUtf8(), QStringLiteral("Café menu")},
        {"WM_NAME", "COMPOUND_TEXT", compound, greek},
        // _NET_WM_NAME is UTF-8 whatever type a client gives it, and wins over WM_NAME.
        {"_NET_WM_NAME", "UTF8_STRING", QStringLiteral("Notes – ü").toUtf8(), QStringLiteral("Notes – ü")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.type);
        wm->setText(w, c.property, c.type, c.bytes);
        // value_or turns a missing frontmost application into an empty title that fails the
        // comparison, instead of throwing.
        EXPECT_EQ(workspace.frontmostApplication().value_or(RunningApplication{}).windowTitle, c.title);
    }
}

TEST_F(X11WorkspaceTest, WindowWithoutPidIsTracedToItsClientAndKeepsItsNames)
{
    // Tk and plain Xlib programs publish no _NET_WM_PID; the server knows which client made the
    // window (here: this test process, through the fake window manager's connection).
    X11Workspace workspace(server.display());
    const Window w = wm->addBareClient();
    const char cls[] = "wish\0Wish";
    // Set as raw bytes with sizeof, which keeps both NUL-terminated strings.
    wm->setText(w, "WM_CLASS", "STRING", QByteArray(cls, sizeof cls));
    wm->setText(w, "WM_NAME", "STRING", "Tk window");
    wm->activate(w);
    const auto app = workspace.frontmostApplication();
    ASSERT_TRUE(app.has_value());
    // With no _NET_WM_PID, the pid is expected to be this process's, since it owns the connection
    // that made the window.
    EXPECT_EQ(app->pid, qint32(getpid()));
    EXPECT_EQ(app->localizedName, "Wish");
    EXPECT_EQ(app->windowTitle, "Tk window");
}

} // namespace
