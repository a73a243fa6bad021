// A small text field for the X11 tests. It owns the clipboard at start (a text and a PNG image,
// the "user's" content); "--text T --select A B" fills the field and selects A..B (caret at B).
// It prints "ready <window id>" once focused and answers on stdin/stdout:
//   "text"      -> "text:<base64 of the field's text>"
//   "clipboard" -> "clipboard:<comma-separated formats>|<base64 of text/plain>|<base64 of image/png>"
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {
// Each reply is flushed at once, so a test reading the pipe gets the line without waiting for the
// buffer to fill.
void reply(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Builds a 4x3 single-colour PNG in memory, so the clipboard holds real image bytes that a test
// can compare after a paste.
QByteArray samplePng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    // The software Qt Quick backend lets the window render without a GPU.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(
        "import QtQuick\n"
        "Window { x: 0; y: 0; width: 400; height: 80; visible: true; title: \"Paste target\"\n"
        "  TextInput { objectName: \"field\"; anchors.fill: parent; focus: true; font.pixelSize: 20\n"
        "    Accessible.role: Accessible.EditableText; Accessible.name: \"field\" } }");
    // Exit codes 2 and 3 tell the test whether the window or the field could not be found.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) return 2;
    auto* field = window->findChild<QQuickItem*>(QStringLiteral("field"));
    if (!field) return 3;

    const QStringList args = app.arguments();
    // at > 0 skips argument 0, the program path, and the bounds check ignores a flag whose values
    // are missing.
    if (const qsizetype at = args.indexOf(QStringLiteral("--text")); at > 0 && at + 1 < args.size())
        field->setProperty("text", args[at + 1]);
    if (const qsizetype at = args.indexOf(QStringLiteral("--select")); at > 0 && at + 2 < args.size())
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, args[at + 1].toInt()),
                                  Q_ARG(int, args[at + 2].toInt()));

    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("earlier"));
    mime->setData(QStringLiteral("image/png"), samplePng());
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);

    // Polls every 20 ms until the window is exposed and active. It then stops, so "ready" is
    // printed once and only after focus has been asked for.
    QTimer readiness;
    QObject::connect(&readiness, &QTimer::timeout, [&] {
        if (!window->isExposed()) return;
        window->requestActivate();
        field->forceActiveFocus();
        if (!window->isActive()) return;
        readiness.stop();
        reply("ready " + QByteArray::number(quint64(window->winId())));
    });
    readiness.start(20);

    // Standard input may arrive in pieces, so pending keeps a partial line across reads. End of
    // input or a read error quits, so closing the pipe ends the target.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buf, n);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (command == "text") {
                reply("text:" + field->property("text").toString().toUtf8().toBase64());
            } else if (command == "clipboard") {
                // Each field is empty when the clipboard offers no mime data.
                const QMimeData* now = QGuiApplication::clipboard()->mimeData();
                reply("clipboard:" + (now ? now->formats().join(QLatin1Char(',')).toUtf8() : QByteArray()) +
                      "|" + (now ? now->text().toUtf8().toBase64() : QByteArray()) + "|" +
                      (now ? now->data(QStringLiteral("image/png")).toBase64() : QByteArray()));
            }
        }
    });
    return app.exec();
}
