#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QSizeF>

class QMenu;
class QSystemTrayIcon;

namespace tarrow {

class StatusBarModel;
class Updater;

// The tray icon and its menu, built afresh from the model each time it opens: greeting,
// microphone and language submenus, paste, open, check for updates, quit.
class TrayMenu : public QObject
{
    Q_OBJECT

public:
    static constexpr int iconHeight = 18;

    TrayMenu(StatusBarModel& model, Updater& updater, QObject* parent = nullptr);
    ~TrayMenu() override;

    // The icon's size in the tray: 18 high, the asset's aspect ratio kept.
    static QSize iconSize(QSizeF asset);
    void setVisible(bool visible);
    bool isVisible() const;
    // Where the tray shows the icon; empty while it shows none.
    QRect iconGeometry() const;
    // Fills the menu from the model (also called just before it opens).
    void rebuild();
    QMenu* menu() const { return m_menu; }

private:
    StatusBarModel& m_model;
    Updater& m_updater;
    QMenu* m_menu = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
};

} // namespace tarrow
