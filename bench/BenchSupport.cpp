/*
 * Shared helpers for the bench: elapsedMs times one call, measure pairs ours with the floor and
 * reduces both runs to medians, memoryKb reads the process's status, copyDelivered copies the
 * delivered data, and Areas holds what the registrars add.
 */
#include "BenchSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Bench {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // Odd counts take the middle value and even counts average the two middle ones, so {4,1,3,2}
    // sorts to 1,2,3,4 and gives 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double elapsedMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

std::pair<double, double> measure(int runs, const std::function<void()>& ours,
                                  const std::function<void()>& floor)
{
    // These untimed calls warm caches and prepared state first.
    ours();
    floor();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(elapsedMs(ours));
        b.push_back(elapsedMs(floor));
    }
    return {median(a), median(b)};
}

long memoryKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        // A line reads like "VmRSS:    1234 kB"; the text after the colon is trimmed and its first
        // word, 1234, is returned.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

bool copyDelivered(const QString& to)
{
    const QString from = QStringLiteral(KPB_DELIVERED_DATA_DIR);
    if (!QFileInfo(from + QStringLiteral("/Data.mdb")).isFile())
        return false;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

std::vector<std::pair<QString, Area>>& Areas()
{
    // A function-local static, so registrars in other files can add to it during static
    // initialisation whatever their order.
    static std::vector<std::pair<QString, Area>> areas;
    return areas;
}

} // namespace Bench
