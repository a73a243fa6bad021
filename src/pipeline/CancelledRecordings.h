#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

namespace tarrow::cancelledrecordings {

// A cancelled dictation's recording is kept for its undo and deleted once the undo window has
// passed. A run that ends inside the window leaves it behind, and on disk it looks like any other
// recording (a failed one kept for retry, one still being transcribed when the run ended). So the
// cancel marks it with an empty file beside it, "<recording>.cancelled", which the undo and the
// deletion remove; the next start deletes what is still marked.

QString markFor(const QString& recording);
// Writes the mark; false when it could not be written (the recording is then never swept).
bool mark(const QString& recording);
// Removes the mark: the recording is no longer a cancelled one, or it is gone.
void unmark(const QString& recording);

struct Swept
{
    int removed = 0; // marked recordings deleted
    int failed = 0;  // marked recordings that would not go (their marks stay for the next start)
};

// Deletes the marked recordings of `folder` whose mark is older than `markedBefore`, except those in
// `kept` (canonical paths a transcript refers to: their marks only go). Marks left without their
// recording go too. File work: never on the UI thread.
Swept sweep(const QString& folder, const QSet<QString>& kept, const QDateTime& markedBefore);

} // namespace tarrow::cancelledrecordings
