// Types into the toast-text setting through the settings model, one character per write, until it
// is killed; the crash test kills it at random moments.
#include "SettingsHarness.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    // Killed, it never removes its own temporary folders: they go inside the test's, which the test removes.
    qputenv("TMPDIR", argv[1]);
    QGuiApplication app(argc, argv);
    tarrow::test::SettingsHarness harness;
    harness.reset(QString::fromLocal8Bit(argv[1]));
    tarrow::SettingsViewModel* model = harness.settingsViewModel();
    std::printf("typing\n");
    std::fflush(stdout);
    QString text;
    for (int i = 0;; ++i) {
        text.append(QChar(u'a' + i % 26));
        model->setCustomToastText(text);
    }
}
