/*
 * Qt Quick Test's main for the tarrow_qml suite, with QObject as setup.
 */
#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(tarrow_qml, QObject)
