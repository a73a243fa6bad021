// The controls live in a static QML plugin: import it so the test runner's engine finds its types.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
