// A small Qt Widgets editor for the insertion tests: one QPlainTextEdit filling its window, with
// nothing of its own on stdin or stdout. It publishes its text through AT-SPI only while the
// desktop's accessibility is on, as any Qt application does.
#include <QApplication>
#include <QPlainTextEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPlainTextEdit editor;
    editor.setWindowTitle(QStringLiteral("Qt editor"));
    editor.resize(500, 200);
    editor.show();
    editor.setFocus();
    return app.exec();
}
