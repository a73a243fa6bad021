// Tab through every page of the dashboard as the window draws it: each stop must show its focus ring
// in the picture, whole, on all four sides of the control.
#include "app/DashboardPagesFixture.h"
#include "support/GalleryShots.h"

#include <QTest>

namespace tarrow::test {
namespace {

// The control that draws the focus of `item`: the item itself or the nearest ancestor carrying a
// ring (a text field's inner editor has the field's ring).
QQuickItem* ringedControl(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem())
        for (QQuickItem* child : at->childItems())
            if (child->objectName() == QLatin1String("focusRing")) return at;
    return nullptr;
}

bool isRingColour(QRgb c)
{
    return std::abs(qRed(c) - 0x5B) + std::abs(qGreen(c) - 0x47) + std::abs(qBlue(c) - 0xE0) < 60;
}

// Which sides of `control` lack the ring in `picture`: the ring lies just outside the control, so
// the pixel one outside each side's middle must have its colour.
QStringList missingSides(const QImage& picture, QQuickItem* control)
{
    const QRectF r = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
    const struct
    {
        const char* name;
        QPointF at;
    } sides[] = {{"top", {r.center().x(), r.top() - 1}},
                 {"bottom", {r.center().x(), r.bottom() + 0.5}},
                 {"left", {r.left() - 1, r.center().y()}},
                 {"right", {r.right() + 0.5, r.center().y()}}};
    QStringList missing;
    for (const auto& side : sides) {
        const QPoint p = side.at.toPoint();
        if (!picture.rect().contains(p) || !isRingColour(picture.pixel(p)))
            missing << QString::fromLatin1(side.name);
    }
    return missing;
}

QString describe(QQuickItem* item)
{
    QString name = item->objectName();
    for (QQuickItem* at = item->parentItem(); name.isEmpty() && at; at = at->parentItem())
        if (!at->objectName().isEmpty()) name = QStringLiteral("inside ") + at->objectName();
    return QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ') + name;
}

class DashboardFocusWalk : public DashboardPagesTest
{
protected:
    // Tabs from the window's first stop round to it again; every stop's failure goes in the list.
    QStringList walk(QQuickWindow& window, const QString& where)
    {
        QStringList faults;
        window.contentItem()->forceActiveFocus();
        QQuickItem* first = nullptr;
        for (int step = 0; step < 150; ++step) {
            QTest::keyClick(&window, Qt::Key_Tab);
            pump();
            QQuickItem* stop = window.activeFocusItem();
            if (!stop || stop == window.contentItem())
                return faults << where + QStringLiteral(": Tab reaches nothing");
            if (stop == first) return faults;
            if (!first) first = stop;
            seen << stop->objectName();
            QQuickItem* control = ringedControl(stop);
            if (!control) {
                faults << where + QStringLiteral(": no ring on ") + describe(stop);
                continue;
            }
            const QStringList missing = missingSides(window.grabWindow(), control);
            if (!missing.isEmpty())
                faults << where + QStringLiteral(": ring not seen (") + missing.join(QLatin1Char(',')) +
                              QStringLiteral(") on ") + describe(control);
        }
        return faults << where + QStringLiteral(": Tab never comes round");
    }

    QSet<QString> seen; // the object names of every stop walked
};

TEST_F(DashboardFocusWalk, EveryStopOfEveryPageShowsItsWholeRing)
{
    signIn(1200);
    writeTranscripts(3);
    QQuickWindow window; // outlives the dashboard it shows
    auto dashboard = createDashboard(window);
    ASSERT_TRUE(dashboard);
    window.show();
    auto* viewModel = qvariant_cast<DashboardViewModel*>(dashboard->property("viewModel"));
    ASSERT_TRUE(viewModel);
    auto* loader = findItem(dashboard.get(), QStringLiteral("pageLoader"));
    ASSERT_TRUE(loader);

    QStringList faults;
    for (const char* title : {"Home", "Dictionary", "Style Matching", "Referrals"}) {
        viewModel->setSelectedNavigation(QString::fromUtf8(title));
        settledGrab(window); // the page's entrance has ended
        faults << walk(window, QString::fromUtf8(title));
    }
    viewModel->setSelectedNavigation(QStringLiteral("Settings"));
    pump(20);
    auto* settings = qvariant_cast<QQuickItem*>(loader->property("item"));
    ASSERT_TRUE(settings);
    for (const QString& tab : settings->property("tabs").toStringList()) {
        settings->setProperty("selectedTab", tab);
        settledGrab(window);
        faults << walk(window, QStringLiteral("Settings › ") + tab);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    for (const char* control : {"videoCard", "watchNext", "inviteField", "sendInvite", "deleteAll"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(control))) << control << " is no Tab stop";
}

// Return in the invite field sends, as the button beside it does.
TEST_F(DashboardFocusWalk, ReturnInTheInviteFieldSendsTheInvite)
{
    signIn(1200);
    QQuickWindow window;
    auto dashboard = createDashboard(window);
    ASSERT_TRUE(dashboard);
    window.show();
    qvariant_cast<DashboardViewModel*>(dashboard->property("viewModel"))
        ->setSelectedNavigation(QStringLiteral("Referrals"));
    pump(20);
    auto* field = findItem(dashboard.get(), QStringLiteral("inviteField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus(Qt::TabFocusReason);
    for (const char c : std::string_view("eve@example.com"))
        QTest::keyClick(&window, c);
    QTest::keyClick(&window, Qt::Key_Return);
    pump(20);
    EXPECT_EQ(invitesSent, QStringList{QStringLiteral("eve@example.com")});
}

} // namespace
} // namespace tarrow::test
