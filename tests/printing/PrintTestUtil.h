#pragma once

#include <QProcess>
#include <QRegularExpression>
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

// The English words (three letters or more) of a message the user reads,
// outside what it quotes (“a file” as given, <an element>) and outside the system's own
// words that may follow a Chinese reason as a detail in （brackets）.
// `kept` are words that stay as they are (option names, "PDF").
inline QStringList englishWords(const QString& message, const QStringList& kept = {})
{
    QString rest = message;
    rest.remove(QRegularExpression(QStringLiteral("“[^”]*”")));
    rest.remove(QRegularExpression(QStringLiteral("<[^<>]*>")));
    rest.remove(QRegularExpression(QStringLiteral("（[^）]*）")));
    QStringList words;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const QString found = it.next().captured();
        if (!kept.contains(found))
            words << found;
    }
    return words;
}

} // namespace PrintTest
