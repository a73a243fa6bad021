/*
 * Puts a monochrome tray icon, rendered from an SVG asset, next to a context menu that is rebuilt
 * from StatusBarModel each time it is about to show, so its labels and check marks follow the
 * model's present state. Every menu item's lambda calls back into the model or the Updater. The
 * menu has no Qt parent and is deleted by the destructor, while the tray icon is a child of this
 * object.
 */
#include "app/shell/TrayMenu.h"

#include "app/shell/StatusBarModel.h"
#include "app/shell/Updater.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include <cmath>

namespace tarrow {

namespace {
// Renders the asset at 1x and 2x into transparent pixmaps of one logical size, so the icon can
// pick the sharper one on high-density screens.
QIcon trayIcon()
{
    QSvgRenderer svg(QStringLiteral(":/Tarrow/Shell/images/TarrowWhite.svg"));
    const QSize size = TrayMenu::iconSize(svg.defaultSize());
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        // Painting must end before the pixmap's ratio is set and the pixmap is copied into the
        // icon.
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    icon.setIsMask(true); // monochrome: the desktop may tint it
    return icon;
}

// Only checked items become checkable, so an unchecked item is a plain action with no check box.
QAction* addItem(QMenu* menu, const QString& label, bool checked)
{
    QAction* action = menu->addAction(label);
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}
} // namespace

TrayMenu::TrayMenu(StatusBarModel& model, Updater& updater, QObject* parent)
    : QObject(parent), m_model(model), m_updater(updater), m_menu(new QMenu()),
      m_icon(new QSystemTrayIcon(this))
{
    m_icon->setIcon(trayIcon());
    m_icon->setToolTip(QStringLiteral("Tarrow"));
    m_icon->setContextMenu(m_menu);
    // Rebuilt just before each opening; the call below fills the menu before it is first opened.
    connect(m_menu, &QMenu::aboutToShow, this, &TrayMenu::rebuild);
    rebuild();
}

TrayMenu::~TrayMenu()
{
    // The menu has no parent, so nothing else would delete it.
    delete m_menu;
}

QSize TrayMenu::iconSize(QSizeF asset)
{
    // An asset with no usable size gives a square 18 by 18 icon.
    if (asset.width() <= 0 || asset.height() <= 0) return QSize(iconHeight, iconHeight);
    const double ratio = asset.height() / asset.width();
    // The width keeps the asset's shape: a 100 by 50 asset has ratio 0.5, so the width is round(18
    // / 0.5) = 36, giving 36 by 18.
    return QSize(int(std::lround(iconHeight / ratio)), iconHeight);
}

void TrayMenu::setVisible(bool visible)
{
    m_icon->setVisible(visible);
}

QRect TrayMenu::iconGeometry() const
{
    return m_icon && m_icon->isVisible() ? m_icon->geometry() : QRect();
}

bool TrayMenu::isVisible() const
{
    return m_icon->isVisible();
}

void TrayMenu::rebuild()
{
    // Starts empty each time, so nothing from the previous build is left behind.
    m_menu->clear();
    const QString greeting = m_model.greeting();
    // The greeting and the words line appear, with their separator, only when the greeting is
    // non-empty.
    if (!greeting.isEmpty()) {
        m_menu->addAction(greeting)->setEnabled(false);
        m_menu->addAction(m_model.wordsLine())->setEnabled(false);
        m_menu->addSeparator();
    }

    QMenu* microphones = m_menu->addMenu(QStringLiteral("Microphone: ") + m_model.microphoneValue());
    const auto entries = m_model.microphoneEntries();
    const auto micItems = m_model.microphoneItems();
    // entries and micItems are parallel lists; stopping at the shorter one keeps i within both.
    for (std::size_t i = 0; i < entries.size() && i < micItems.size(); ++i) {
        QAction* action = addItem(microphones, micItems[i].label, micItems[i].checked);
        // The entry is copied into the lambda, so a click chooses the device that was listed when
        // the menu was built.
        const IdentifiableAudioDevice entry = entries[i];
        connect(action, &QAction::triggered, this, [this, entry] { m_model.chooseMicrophone(entry); });
    }
    m_menu->addSeparator();

    QMenu* languages = m_menu->addMenu(QStringLiteral("Language: ") + m_model.languageValue());
    connect(addItem(languages, QStringLiteral("Auto-detect"), m_model.autoDetectChecked()),
            &QAction::triggered, this, [this] { m_model.toggleAutoDetect(); });
    languages->addSeparator();
    const auto languageList = StatusBarModel::languages();
    const auto languageItems = m_model.languageItems();
    // Same parallel walk: the static language list pairs with the model's labels and check states
    // by index.
    for (std::size_t i = 0; i < languageList.size() && i < languageItems.size(); ++i) {
        const AppLanguage language = languageList[i];
        connect(addItem(languages, languageItems[i].label, languageItems[i].checked), &QAction::triggered,
                this, [this, language] { m_model.toggleLanguage(language); });
    }
    m_menu->addSeparator();

    connect(m_menu->addAction(QStringLiteral("Paste Previous Transcript")), &QAction::triggered, this,
            [this] { m_model.pastePreviousTranscript(); });
    connect(m_menu->addAction(QStringLiteral("Open Dashboard")), &QAction::triggered, this,
            [this] { m_model.openDashboard(); });
    m_menu->addSeparator();
    QAction* check = m_menu->addAction(QStringLiteral("Check for Updates\u2026"));
    // Disabled while a check is under way, as judged when the menu is built.
    check->setEnabled(m_updater.canCheckForUpdates());
    // The updater is the context object, so the connection ends if the updater is destroyed.
    connect(check, &QAction::triggered, &m_updater, [this] { m_updater.checkForUpdates(); });
    connect(m_menu->addAction(QStringLiteral("Quit Tarrow")), &QAction::triggered, this,
            [this] { m_model.quit(); });
}

} // namespace tarrow
