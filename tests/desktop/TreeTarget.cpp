// A small window shaped like the code editor for the X11 explorer tests: titled
// "main.py — demo — Cursor", an editor area published as a document (the web area) holding a file tree on the
// left, a text field, two name labels and a closed "File" menu. Prints "ready <window id> <pid>" once shown
// and answers on stdin/stdout:
//   "selected" -> "selected:<text of the selected tree row>"
//   "keys"     -> "keys:<comma-separated key presses it got, e.g. ctrl+A>"
//   "text"     -> "text:<the text field's text>"
//   "focus"    -> focuses the text field, answers "focused"
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <unistd.h>

namespace {
void reply(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QAccessibleInterface* editorFactory(const QString& className, QObject* object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("editor"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Document);
    Q_UNUSED(className);
    return nullptr;
}

class KeyLog : public QObject
{
public:
    QStringList keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each press once, at the widget that has the focus (unhandled presses travel on to parents).
        if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift) {
                QString name = QKeySequence(key->key()).toString();
                if (key->modifiers() & Qt::ControlModifier) name.prepend(QStringLiteral("ctrl+"));
                keys.append(name + QLatin1Char('@') + watched->objectName());
            }
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The window class names the application to the workspace ("Cursor" picks the editor's explorer).
    if (argc > 1) QApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    QAccessible::installFactory(editorFactory);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("main.py — demo — Cursor"));
    window.move(0, 0);
    window.resize(600, 300);
    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("editor"));
    auto* layout = new QHBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new QTreeWidget;
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setFixedWidth(180);
    auto* src = new QTreeWidgetItem(tree, {QStringLiteral("src")});
    new QTreeWidgetItem(src, {QStringLiteral("app.ts")});
    new QTreeWidgetItem(src, {QStringLiteral("util.py")});
    new QTreeWidgetItem(tree, {QStringLiteral("main.py")});
    new QTreeWidgetItem(tree, {QStringLiteral("README.md")});
    src->setExpanded(true);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(tree);
    layout->addWidget(field);
    // Two names side by side, and a menu that stays closed: its items are in the tree, not on screen.
    layout->addWidget(new QLabel(QStringLiteral("Ada Lovelace")));
    layout->addWidget(new QLabel(QStringLiteral("Grace Hopper")));
    QMenu* fileMenu = window.menuBar()->addMenu(QStringLiteral("File"));
    for (const char* item : {"Export Report", "Print Preview", "Page Setup"})
        fileMenu->addAction(QString::fromLatin1(item));
    window.setCentralWidget(editor);

    KeyLog log;
    app.installEventFilter(&log);
    window.show();
    field->setFocus();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QByteArray& command : QByteArray(buffer, int(n)).split('\n')) {
            const QByteArray c = command.trimmed();
            if (c == "selected") {
                const auto items = tree->selectedItems();
                reply("selected:" + (items.isEmpty() ? QByteArray() : items.first()->text(0).toUtf8()));
            } else if (c == "keys") {
                reply("keys:" + log.keys.join(QLatin1Char(',')).toUtf8());
            } else if (c == "text") {
                reply("text:" + field->text().toUtf8());
            } else if (c == "focus") {
                window.activateWindow();
                field->setFocus();
                reply("focused");
            }
        }
    });
    QTimer::singleShot(300, [&] {
        reply("ready " + QByteArray::number(qulonglong(window.winId())) + " " +
              QByteArray::number(QCoreApplication::applicationPid()));
    });
    return app.exec();
}
