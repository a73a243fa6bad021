#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace tarrow::test {

// Times a process's threads were switched out, all threads together: the voluntary switches are
// its sleeps (each ends in a wake-up), the involuntary ones its preemptions.
inline long contextSwitchesOf(qint64 pid, bool involuntaryToo = false)
{
    long sum = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") ||
                (involuntaryToo && line.startsWith("nonvoluntary_ctxt_switches:")))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return sum;
}

} // namespace tarrow::test
