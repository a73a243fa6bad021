#pragma once

// The pieces of a private desktop the walk drives: xdotool input, root-window pictures, a tray host,
// a session bus of its own, and the application as a child whose output is kept.

#include "support/PrivateSessionBus.h"
#include "support/TestHelpers.h"
#include "support/ThirdPartyX11.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QThread>

#include <memory>
#include <vector>

namespace tarrow::test {

inline void pauseFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

// xdotool, import and xclip against one X display, plus numbered pictures of the whole screen.
class Desktop
{
public:
    Desktop(QByteArray display, QString shotDir) : m_display(std::move(display)), m_shots(std::move(shotDir))
    {
        QDir(m_shots).removeRecursively();
        QDir().mkpath(m_shots);
    }
    ~Desktop()
    {
        for (auto& picture : m_pictures)
            if (!picture->waitForFinished(15000)) picture->kill();
    }

    std::optional<QByteArray> xdotool(const QStringList& args, int timeoutMs = 10000)
    {
        return runX11Client(m_display, QStringLiteral("xdotool"), args, timeoutMs);
    }

    // A picture of the whole screen, named with a running number so the folder reads in order.
    // The screen is read at once; the slow PNG encoding finishes in the background.
    void shot(const QString& name)
    {
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(m_shots).arg(++m_count, 2, 10, QLatin1Char('0')).arg(name);
        auto picture = std::make_unique<QProcess>();
        picture->setProcessEnvironment(environmentFor(m_display));
        picture->start(QStringLiteral("import"), {"-window", "root", file});
        picture->waitForStarted(5000);
        pauseFor(300);
        m_pictures.push_back(std::move(picture));
    }

    // The colour of one pixel of a window's content, read from the X server; invalid when unreadable.
    QColor pixel(const QString& window, QPoint at)
    {
        const auto out =
            runX11Client(m_display, QStringLiteral("import"),
                         {"-window", window, "-crop", QStringLiteral("1x1+%1+%2").arg(at.x()).arg(at.y()),
                          "-depth", "8", "txt:-"},
                         5000);
        if (!out) return {};
        const auto m =
            QRegularExpression(QStringLiteral("#([0-9A-Fa-f]{6})")).match(QString::fromLatin1(*out));
        return m.hasMatch() ? QColor(QLatin1Char('#') + m.captured(1)) : QColor();
    }

    // Ids of the visible windows whose title matches the pattern.
    QStringList windows(const QString& namePattern)
    {
        const auto out = xdotool({"search", "--onlyvisible", "--name", namePattern});
        return out ? QString::fromLatin1(*out).split('\n', Qt::SkipEmptyParts) : QStringList{};
    }
    QString windowName(const QString& id)
    {
        const auto out = xdotool({"getwindowname", id});
        return out ? QString::fromUtf8(*out).trimmed() : QString();
    }
    QSize size(const QString& id)
    {
        const auto out = xdotool({"getwindowgeometry", "--shell", id});
        if (!out) return {};
        const QString text = QString::fromLatin1(*out);
        const auto w = QRegularExpression(QStringLiteral("WIDTH=(\\d+)")).match(text);
        const auto h = QRegularExpression(QStringLiteral("HEIGHT=(\\d+)")).match(text);
        return QSize(w.captured(1).toInt(), h.captured(1).toInt());
    }

    // A click at a point of a window's content (button 1 left, 3 right), then a moment for the
    // interface to answer. The program's window has a fixed size, so its controls sit at fixed places.
    bool click(const QString& window, QPoint at, int button = 1, int settleMs = 700)
    {
        const bool ok =
            xdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())}) &&
            xdotool({"click", QString::number(button)});
        pauseFor(settleMs);
        return ok;
    }
    // The same on the screen (the tray and its menu).
    bool clickScreen(QPoint at, int button = 1, int settleMs = 700)
    {
        const bool ok = xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}) &&
                        xdotool({"click", QString::number(button)});
        pauseFor(settleMs);
        return ok;
    }
    bool type(const QString& text) { return xdotool({"type", "--delay", "30", text}).has_value(); }
    bool key(const QString& keys) { return xdotool({"key", keys}).has_value(); }
    bool activate(const QString& window) { return xdotool({"windowactivate", "--sync", window}).has_value(); }

    // Holds Right Ctrl (the Fn key of the Linux backend) while the microphone plays, as a user holds
    // the hotkey while speaking.
    bool holdHotkey(int ms)
    {
        if (!xdotool({"keydown", "Control_R"})) return false;
        pauseFor(ms);
        return xdotool({"keyup", "Control_R"}).has_value();
    }

    std::optional<QString> clipboard()
    {
        const auto out =
            runX11Client(m_display, QStringLiteral("xclip"), {"-o", "-selection", "clipboard"}, 5000);
        return out ? std::optional(QString::fromUtf8(*out)) : std::nullopt;
    }

private:
    QByteArray m_display;
    QString m_shots;
    int m_count = 0;
    std::vector<std::unique_ptr<QProcess>> m_pictures;
};

// trayer docked at the top right of the screen, as a panel's tray would be.
class TrayHost : public ChildProcess
{
public:
    bool start(const QByteArray& display)
    {
        m_process.setProcessEnvironment(environmentFor(display));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                                   "request", "--height", "24", "--transparent", "false"});
        return m_process.waitForStarted(5000);
    }
};

} // namespace tarrow::test
