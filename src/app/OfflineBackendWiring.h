#pragma once

#include <QMap>
#include <QString>

namespace tarrow {

class EmbeddedStandin;

// What the rest of the program does when the offline backend comes back after it died, or cannot.
void connectOfflineBackend(EmbeddedStandin& standin);

// What the toast says of rows the backend set aside at its start (EmbeddedStandin::setAsideRows and
// setAsideFrom).
QString setAsideDescription(int rows, const QMap<QString, int>& from);

} // namespace tarrow
