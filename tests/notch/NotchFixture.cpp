/*
 * Implements the notch test fixture. A Qt message handler gathers warnings into a mutex-guarded
 * list and chains to the handler it replaced. The fixture puts the two simulated screens and the
 * pointer in place and compiles the default box content. Teardown destroys the notch, runs what it
 * queued, and fails the test if anything was logged.
 */
#include "NotchFixture.h"

#include "platform/screen/OverlayWindow.h"

#include <QMutex>

namespace tarrow::test {

namespace {
QMutex g_mutex;
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type >= QtWarningMsg) {
        QMutexLocker lock(&g_mutex);
        g_warnings.append(message);
    }
    // Every message still reaches the previous handler, so normal output is kept.
    if (g_previous) g_previous(type, context, message);
}
} // namespace

WarningCapture::WarningCapture()
{
    QMutexLocker lock(&g_mutex);
    g_warnings.clear();
    // Clearing under the lock drops warnings left over from an earlier test.
    g_previous = qInstallMessageHandler(collect);
}

WarningCapture::~WarningCapture()
{
    qInstallMessageHandler(g_previous);
}

QStringList WarningCapture::warnings() const
{
    QMutexLocker lock(&g_mutex);
    return g_warnings;
}

NotchFixture::NotchFixture()
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    screens.setScreens({laptop(), monitor()});
    screens.setPointerPosition({700, 400});
    box = component("import QtQuick\nRectangle { implicitWidth: 120; implicitHeight: 24; color: 'red' }");
}

NotchFixture::~NotchFixture()
{
    // The notch goes first and its queued events run, so warnings raised during its teardown are
    // caught before the check.
    notch.reset();
    settle();
    const QStringList w = warnings.warnings();
    EXPECT_TRUE(w.isEmpty()) << w.join(QLatin1Char('\n')).toStdString();
}

DynamicNotch& NotchFixture::makeNotch(DynamicNotchStyle style, DynamicNotchHoverBehavior hover)
{
    // Replaces, and so destroys, any notch made earlier in the same test.
    notch = std::make_unique<DynamicNotch>(QUuid::createUuid(), hover, style, box,
                                           NotchServices{screens, clock, haptics, engine, compositing});
    return *notch;
}

QQmlComponent* NotchFixture::component(const QByteArray& qml)
{
    auto* c = new QQmlComponent(&engine, &engine);
    c->setData(qml, QUrl());
    EXPECT_TRUE(c->isReady()) << int(c->status()) << c->errorString().toStdString();
    return c;
}

QQuickItem* NotchFixture::container() const
{
    if (!notch || !notch->rootView()) return nullptr;
    return notch->rootView()->property("container").value<QQuickItem*>();
}

double NotchFixture::prop(const char* name) const
{
    QQuickItem* c = container();
    // NaN compares unequal to every number, so a missing container fails each value check.
    return c ? c->property(name).toDouble() : qQNaN();
}

} // namespace tarrow::test
