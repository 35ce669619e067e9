#pragma once

#include <QFile>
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

#ifdef KPB_PROGRAM_FILE
// Runs `kaipiaobao print` with `args` from a copy of the program put into
// `appFolder` (beside its Data folder), without a display; false when it
// did not end within `timeoutMs`.
inline bool runPrintCommand(QProcess& process, const QString& appFolder, const QStringList& args,
                            int timeoutMs = 60000)
{
    const QString program = appFolder + QStringLiteral("/kaipiaobao");
    if (!QFile::exists(program) && !QFile::copy(QStringLiteral(KPB_PROGRAM_FILE), program))
        return false;
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    process.setWorkingDirectory(appFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(program, QStringList{QStringLiteral("print")} + args);
    return process.waitForFinished(timeoutMs);
}
#endif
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
