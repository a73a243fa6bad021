#pragma once

#include <QString>
#include <QStringList>

namespace tarrow {

// True for what the recogniser returns for a recording without speech: "you", "you " (any case),
// or a text that begins and ends with "*". Nothing is trimmed.
bool isJunkTranscript(const QString& transcript);

// True when text begins with phrase, compared one user-perceived character at a time (canonically
// equivalent characters match). An empty phrase always matches.
bool startsWithWakePhrase(const QString& phrase, const QString& text);

// Lower-cased, every "," removed, spaces and tabs (not line breaks) trimmed at both ends.
QString normalizeForWakePhrase(const QString& transcript);

// The wake phrase, its usual misrecognitions and its forms in five scripts, in testing order.
const QStringList& wakePhrases();

// True when the normalised transcript begins with one of wakePhrases().
bool isWakePhraseCommand(const QString& transcript);

} // namespace tarrow
