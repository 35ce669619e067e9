#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Small moves the printing tests share.
namespace PrintTest {

// What an outside program (pdftotext, pdfinfo) writes to its standard output.
inline QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace PrintTest
