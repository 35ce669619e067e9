#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/AppSession.h"
#include "app/CommandTable.h"
#include "core/CommandLine.h"
#include "core/DataLocation.h"
#include "core/ErrorText.h"
#include "core/StoreLock.h"
#include "core/ufrmLogin.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::Fake;
using Action = CommandLine::Request::Action;

namespace {

// The account the checks of permissions run as: as root (CI), nobody, whom
// the modes of files bind; otherwise the account itself.
constexpr uid_t Nobody = 65534;
bool privileged()
{
    return ::geteuid() == 0;
}

// Makes `path` the ordinary account's.
void handOver(const QString& path)
{
    if (privileged())
        QVERIFY(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
}

void setMode(const QString& path, mode_t mode)
{
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// A copy of the tree `from` at `to`, folders 0755 and files 0644, as a package installs it.
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
            ::chmod(QFile::encodeName(target).constData(), 0755);
        } else if (!QFile::copy(path, target) || ::chmod(QFile::encodeName(target).constData(), 0644) != 0) {
            return false;
        }
    }
    return ::chmod(QFile::encodeName(to).constData(), 0755) == 0;
}

struct Outcome
{
    int status = -1; // -1: did not end normally
    QString out, err;
    QStringList errLines() const { return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs `program` with a small environment of its own: no display, no data
// folder named, `home` as the home folder, plus `extra`.
Outcome run(const QString& program, const QStringList& args, const QString& home, bool ordinary,
            const QStringList& extra = {})
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), home);
    for (const QString& pair : extra)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    if (ordinary && privileged())
        process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"),
                                                             QStringLiteral("--regid=65534"),
                                                             QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                                             program} +
                                                     args);
    else
        process.start(program, args);
    Outcome outcome;
    if (!process.waitForStarted(10000))
        return outcome;
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return outcome;
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// Every file and folder below `root` with its size and time, to see that nothing changed.
QStringList snapshot(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << QStringLiteral("%1 %2 %3")
                       .arg(it.filePath())
                       .arg(it.fileInfo().size())
                       .arg(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

// %1, %2… of `text` replaced by the values, whichever of them it holds.
QString filledIn(QString text, const QStringList& values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        text.replace(QStringLiteral("%") + QString::number(i + 1), values.at(i));
    return text;
}

QString modeOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return QString::number(st.st_mode & 07777, 8);
}

} // namespace

// The command line: the forms it takes, the help and the usage made from
// the one table of commands, and where the data is found.
class TstCommandLine : public QObject
{
    Q_OBJECT

#ifdef KPB_PROGRAM_FILE
    QTemporaryDir m_tree{QCoreApplication::applicationDirPath() + QStringLiteral("/cmdline-XXXXXX")};
    QTemporaryDir m_homes;

    // The program as a package lays it out: <tree>/usr/bin with the
    // delivered data under <tree>/usr/share/kaipiaobao, all read-only.
    QString installed() const { return m_tree.path() + QStringLiteral("/usr/bin/kaipiaobao"); }
    // A fresh home folder of the ordinary account.
    QString freshHome()
    {
        static int n = 0;
        const QString home = m_homes.path() + QStringLiteral("/home%1").arg(++n);
        if (!QDir().mkpath(home))
            return QString();
        handOver(home);
        return home;
    }
#endif

private slots:
    void initTestCase()
    {
        CommandLine::Install(CommandTable::All());
#ifdef KPB_PROGRAM_FILE
        QVERIFY(m_tree.isValid() && m_homes.isValid());
        setMode(m_tree.path(), 0755);
        setMode(m_homes.path(), 0755);
        const QString bin = m_tree.path() + QStringLiteral("/usr/bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(::link(KPB_PROGRAM_FILE, QFile::encodeName(installed()).constData()) == 0 ||
                QFile::copy(QStringLiteral(KPB_PROGRAM_FILE), installed()));
        QVERIFY(copyTree(TestSupport::DeliveredDataFolder(),
                         m_tree.path() + QStringLiteral("/usr/share/kaipiaobao/Data")));
        for (const QString& folder : {m_tree.path() + QStringLiteral("/usr"), bin,
                                      m_tree.path() + QStringLiteral("/usr/share"),
                                      m_tree.path() + QStringLiteral("/usr/share/kaipiaobao")})
            setMode(folder, 0555);
#endif
    }
    void cleanupTestCase()
    {
#ifdef KPB_PROGRAM_FILE
        // Writable again, so that the folders can go.
        QDirIterator it(m_tree.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0755);
#endif
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("commandArgs");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("problem");
        const auto w = int(Action::Window), c = int(Action::Command), h = int(Action::Help),
                   v = int(Action::Version), m = int(Action::Mistake), ch = int(Action::CommandHelp);
        QTest::newRow("nothing: the window") << QStringList{} << w << "" << QStringList{} << "" << "";
        QTest::newRow("the window on a folder") << QStringList{"--data", "/srv/账簿"} << w << "" << QStringList{}
                                                << "/srv/账簿" << "";
        QTest::newRow("--help") << QStringList{"--help"} << h << "" << QStringList{} << "" << "";
        QTest::newRow("-h") << QStringList{"-h"} << h << "" << QStringList{} << "" << "";
        QTest::newRow("--version") << QStringList{"--version"} << v << "" << QStringList{} << "" << "";
        QTest::newRow("a command") << QStringList{"print", "--receipt", "1"} << c << "print"
                                   << QStringList{"print", "--receipt", "1"} << "" << "";
        QTest::newRow("--data before the command")
            << QStringList{"--data", "/d", "backup", "--to", "/b"} << c << "backup"
            << QStringList{"backup", "--to", "/b"} << "/d" << "";
        QTest::newRow("--data= among its arguments")
            << QStringList{"restore", "--data=/d", "x.bak"} << c << "restore" << QStringList{"restore", "x.bak"}
            << "/d" << "";
        QTest::newRow("a command's help") << QStringList{"db", "init", "--help"} << ch << "db"
                                          << QStringList{"db", "init", "--help"} << "" << "";
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << m << "" << QStringList{} << ""
                                           << "不认识的选项“--bogus”";
        QTest::newRow("one of Qt's own") << QStringList{"-platform", "xcb"} << m << "" << QStringList{} << ""
                                         << "不认识的选项“-platform”";
        QTest::newRow("a stray word") << QStringList{"Data.mdb"} << m << "" << QStringList{} << ""
                                      << "不认识的命令“Data.mdb”";
        QTest::newRow("--data without a folder") << QStringList{"--data"} << m << "" << QStringList{} << ""
                                                 << "--data 后缺少数据目录";
        QTest::newRow("--data empty") << QStringList{"print", "--data="} << m << "print" << QStringList{"print"}
                                      << "" << "--data 后的数据目录是空的";
        QTest::newRow("--data twice") << QStringList{"--data", "/a", "--data", "/b"} << m << "" << QStringList{}
                                      << "/a" << "--data 只能给一次";
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, command);
        QFETCH(QStringList, commandArgs);
        QFETCH(QString, data);
        QFETCH(QString, problem);
        const CommandLine::Request r = CommandLine::Parse(args);
        QCOMPARE(int(r.action), action);
        QCOMPARE(r.command ? QString::fromLatin1(r.command->name) : QString(), command);
        QCOMPARE(r.commandArgs, commandArgs);
        QCOMPARE(r.dataFolder, data);
        QCOMPARE(r.problem, problem);
    }

    // Every command is in the program's help, its usage and help are
    // Chinese, and both manual pages have a paragraph for it that names
    // every option of its usage.
    void everyCommandIsDescribed()
    {
        const QString help = CommandLine::ProgramHelp();
        QVERIFY(!CommandTable::All().empty());
        for (const CommandLine::Command& c : CommandTable::All()) {
            const QString name = QString::fromLatin1(c.name);
            QVERIFY2(help.contains(QStringLiteral("\n  %1  ").arg(name)), c.name);
            const QString usage = CommandLine::CommandUsage(name);
            QVERIFY2(usage.startsWith(QStringLiteral("用法：kaipiaobao ") + name), qPrintable(usage));
            for (const QString& line : usage.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                QVERIFY2(line.contains(QStringLiteral("kaipiaobao ") + name), qPrintable(line));
            QVERIFY2(CommandLine::CommandHelp(name).contains(QStringLiteral("退出状态：")), c.name);
            static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
            for (const QString& page : {QStringLiteral("kaipiaobao.1.in"), QStringLiteral("kaipiaobao.zh_CN.1.in")}) {
                QFile file(QStringLiteral(KPB_MAN_DIR "/") + page);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                const QString text = QString::fromUtf8(file.readAll());
                const qsizetype at = text.indexOf(QStringLiteral("\n.SS ") + name + QLatin1Char('\n'));
                QVERIFY2(at >= 0, qPrintable(page + QLatin1Char(' ') + name));
                const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("\n\\.S[SH] ")), at + 1);
                const QString paragraph = QString(text.mid(at, end - at)).replace(QStringLiteral("\\-"), QStringLiteral("-"));
                for (auto it = option.globalMatch(QString::fromUtf8(c.usage)); it.hasNext();) {
                    const QString o = it.next().captured();
                    QVERIFY2(paragraph.contains(o), qPrintable(page + QLatin1Char(' ') + name + QLatin1Char(' ') + o));
                }
            }
        }
    }

#ifdef KPB_PROGRAM_FILE
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        QTest::newRow("--help") << QStringList{"--help"} << CommandLine::ProgramHelp();
        QTest::newRow("-h") << QStringList{"-h"} << CommandLine::ProgramHelp();
        QTest::newRow("--version") << QStringList{"--version"} << CommandLine::VersionText();
        for (const CommandLine::Command& c : CommandTable::All())
            QTest::newRow((QByteArray(c.name) + " --help").constData())
                << QStringList{QString::fromLatin1(c.name), QStringLiteral("--help")}
                << CommandLine::CommandHelp(QString::fromLatin1(c.name));
        QTest::newRow("db init --help") << QStringList{"db", "init", "--help"} << CommandLine::CommandHelp("db");
        QTest::newRow("backup -h") << QStringList{"backup", "--to", "x", "-h"} << CommandLine::CommandHelp("backup");
    }
    // On standard output, status 0, nothing else said, no data folder made.
    void helpAndVersion()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        const QString home = freshHome();
        const Outcome o = run(installed(), args, home, true);
        QCOMPARE(o.err, QString());
        QCOMPARE(o.out, shown);
        QCOMPARE(o.status, 0);
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.local")));
        QVERIFY(CommandLine::VersionText().contains(CommandLine::Version()));
    }

    void mistakes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("usage");
        const QString program = CommandLine::ProgramUsage();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "kaipiaobao: 不认识的选项“--bogus”" << program;
        QTest::newRow("unknown command") << QStringList{"bogus"} << "kaipiaobao: 不认识的命令“bogus”" << program;
        QTest::newRow("a stray argument of the window")
            << QStringList{"-platform", "offscreen"} << "kaipiaobao: 不认识的选项“-platform”" << program;
        QTest::newRow("--data without a folder") << QStringList{"--data"} << "kaipiaobao: --data 后缺少数据目录" << program;
        QTest::newRow("backup --to without a folder")
            << QStringList{"backup", "--to"} << "kaipiaobao backup: --to 后缺少备份目录"
            << CommandLine::CommandUsage("backup");
        QTest::newRow("backup, unknown argument") << QStringList{"backup", "--bogus"}
                                                  << "kaipiaobao backup: 不认识的参数“--bogus”"
                                                  << CommandLine::CommandUsage("backup");
        QTest::newRow("restore without a file") << QStringList{"restore"} << "kaipiaobao restore: 缺少要还原的文件"
                                                << CommandLine::CommandUsage("restore");
        QTest::newRow("db alone") << QStringList{"db"} << "kaipiaobao db: 缺少 db 之后的命令（init、copy 或 password）"
                                  << CommandLine::CommandUsage("db");
    }
    // One Chinese line saying why, then the usage, on standard error; status 2.
    void mistakes()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        QFETCH(QString, usage);
        const Outcome o = run(installed(), args, freshHome(), true);
        QCOMPARE(o.out, QString());
        QCOMPARE(o.status, 2);
        // The first start of a command says where the data folder was made.
        QStringList lines = o.errLines().filter(QRegularExpression(QStringLiteral("^(?!.*已建立数据目录)")));
        QCOMPARE(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), said + QLatin1Char('\n') + usage);
        QVERIFY(!usage.contains(QStringLiteral("usage")));
    }

    void noDisplay_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("why");
        QTest::newRow("none named") << QStringList{} << "没有设置 DISPLAY 或 WAYLAND_DISPLAY";
        QTest::newRow("named, not there") << QStringList{"DISPLAY=:179"} << "无法连接显示“:179”";
    }
    // The window without a graphical session: said in Chinese, status 1, no abort.
    void noDisplay()
    {
        QFETCH(QStringList, env);
        QFETCH(QString, why);
        const Outcome o = run(installed(), {}, freshHome(), true, env);
        QCOMPARE(o.status, int(CommandLine::StatusNoDisplay));
        const QStringList lines = o.errLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("kaipiaobao: 青川开票宝的窗口需要图形界面")), qPrintable(o.err));
        QVERIFY2(lines.first().contains(why), qPrintable(o.err));
        QVERIFY2(lines.first().contains(QStringLiteral("kaipiaobao --help")), qPrintable(o.err));
    }

    void namedDataFolderProblems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byOption");
        QTest::addColumn<QString>("said");
        for (const bool byOption : {true, false}) {
            const QByteArray how = byOption ? " (--data)" : " (KAIPIAOBAO_DATA)";
            QTest::newRow(("missing" + how).constData()) << "missing" << byOption << "数据目录“%1”不存在";
            QTest::newRow(("a file" + how).constData()) << "file" << byOption << "“%1”不是文件夹，不能作为数据目录";
            QTest::newRow(("not writable" + how).constData())
                << "readonly" << byOption << "无法写入数据目录“%1”：没有权限（当前账户 %2 不能在这个文件夹中写入）";
            QTest::newRow(("behind a closed folder" + how).constData())
                << "closed" << byOption << "无法进入数据目录“%1”：没有权限（当前账户 %2 不能进入文件夹“%3”）";
        }
    }
    // A data folder named by the option or the variable that cannot be used:
    // one line naming it and why, status 3, nothing made anywhere.
    void namedDataFolderProblems()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byOption);
        QFETCH(QString, said);
        const QString home = freshHome();
        QTemporaryDir place;
        setMode(place.path(), 0755);
        QString folder = place.path() + QStringLiteral("/账簿");
        const QString closed = place.path() + QStringLiteral("/closed");
        if (kind == QLatin1String("file")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("readonly")) {
            QVERIFY(QDir().mkpath(folder));
            setMode(folder, 0555);
        } else if (kind == QLatin1String("closed")) {
            folder = closed + QStringLiteral("/账簿");
            QVERIFY(QDir().mkpath(folder));
            setMode(closed, privileged() ? 0700 : 0);
        }
        const Outcome o = run(installed(),
                              byOption ? QStringList{"backup", "--data", folder} : QStringList{"backup"}, home, true,
                              byOption ? QStringList{} : QStringList{QStringLiteral("KAIPIAOBAO_DATA=") + folder});
        if (kind == QLatin1String("closed"))
            setMode(closed, 0755);
        QCOMPARE(o.status, int(CommandLine::StatusNoData));
        QCOMPARE(o.out, QString());
        const QString account = privileged() ? QStringLiteral("nobody") : ErrorText::AccountName();
        const QString expected = QStringLiteral("kaipiaobao backup: ") + filledIn(said, {folder, account, closed}) +
                                 (byOption ? QStringLiteral("（由 --data 指定）")
                                           : QStringLiteral("（由环境变量 KAIPIAOBAO_DATA 指定）"));
        QCOMPARE(o.errLines(), QStringList{expected});
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.local")));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/青川开票宝（备份目录）")));
    }

    void accountFolder_data()
    {
        QTest::addColumn<bool>("xdg");
        QTest::newRow("~/.local/share") << false;
        QTest::newRow("$XDG_DATA_HOME") << true;
    }
    // Installed, the program keeps each account's books in the account's own
    // folder, filled from the delivered data at the first start, which is
    // said once; what is there already stays; nothing is written into the
    // installed tree.
    void accountFolder()
    {
        QFETCH(bool, xdg);
        const QString home = freshHome();
        const QString base = xdg ? home + QStringLiteral("/xdg") : home + QStringLiteral("/.local/share");
        const QString data = base + QStringLiteral("/kaipiaobao/Data");
        const QStringList env = xdg ? QStringList{QStringLiteral("XDG_DATA_HOME=") + base} : QStringList{};
        // A setting of the account's own before the first start.
        QVERIFY(QDir().mkpath(data));
        QFile config(data + QStringLiteral("/Config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Main]\nDatabaseBackupPath=备份\n");
        config.close();
        // Made by the program, the folder would be the account's alone.
        setMode(data, 0700);
        for (QString path = data; path != home; path = QFileInfo(path).path())
            handOver(path);
        handOver(config.fileName());
        const QStringList before = snapshot(m_tree.path());

        const Outcome first = run(installed(), {QStringLiteral("backup")}, home, true, env);
        QCOMPARE(first.status, 0);
        QCOMPARE(first.errLines(),
                 QStringList{QStringLiteral("kaipiaobao backup: 已建立数据目录“%1”：收据、设置和模板都保存在这里。")
                                 .arg(data)});
        // The relative backup folder of the settings lies beside the data folder.
        QVERIFY2(first.out.startsWith(base + QStringLiteral("/kaipiaobao/备份/Data_")), qPrintable(first.out));
        QVERIFY(QFileInfo(data + QStringLiteral("/Data.mdb")).isFile());
        QCOMPARE(QDir(data + QStringLiteral("/Template")).entryList(QDir::Files).size(),
                 QDir(TestSupport::DeliveredDataFolder() + QStringLiteral("/Template")).entryList(QDir::Files).size());
        QCOMPARE(modeOf(data + QStringLiteral("/Data.mdb")), QStringLiteral("600"));
        QCOMPARE(modeOf(data + QStringLiteral("/Template")), QStringLiteral("700"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), QByteArray("[Main]\nDatabaseBackupPath=备份\n"));
        config.close();

        const Outcome second = run(installed(), {QStringLiteral("backup")}, home, true, env);
        QCOMPARE(second.status, 0);
        QCOMPARE(second.err, QString());
        QCOMPARE(snapshot(m_tree.path()), before);
    }

    // "Data" beside the program that the account cannot write (installed by
    // root, say) is left alone: the account's own folder is used.
    void unwritableDataBesideTheProgram()
    {
        QTemporaryDir portable(QCoreApplication::applicationDirPath() + QStringLiteral("/portable-XXXXXX"));
        setMode(portable.path(), 0755);
        const QString program = portable.path() + QStringLiteral("/bin/kaipiaobao");
        QVERIFY(QDir().mkpath(portable.path() + QStringLiteral("/bin")));
        QVERIFY(::link(KPB_PROGRAM_FILE, QFile::encodeName(program).constData()) == 0);
        QVERIFY(copyTree(TestSupport::DeliveredDataFolder(), portable.path() + QStringLiteral("/bin/Data")));
        QVERIFY(copyTree(TestSupport::DeliveredDataFolder(), portable.path() + QStringLiteral("/share/kaipiaobao/Data")));
        setMode(portable.path() + QStringLiteral("/bin/Data"), 0555);
        const QString home = freshHome();
        const Outcome o = run(program, {QStringLiteral("backup")}, home, true);
        setMode(portable.path() + QStringLiteral("/bin/Data"), 0755);
        QCOMPARE(o.status, 0);
        QVERIFY2(o.err.contains(home + QStringLiteral("/.local/share/kaipiaobao/Data")), qPrintable(o.err));
        QVERIFY(!QFileInfo::exists(portable.path() + QStringLiteral("/bin/Data/Data.mdb.lock")));
    }

    // The account's folder cannot be made: said with the folder and why.
    void accountFolderCannotBeMade()
    {
        const QString home = freshHome();
        setMode(home, 0555);
        const Outcome o = run(installed(), {QStringLiteral("backup")}, home, true);
        setMode(home, 0755);
        QCOMPARE(o.status, int(CommandLine::StatusNoData));
        QCOMPARE(o.errLines().size(), 1);
        QVERIFY2(o.err.startsWith(QStringLiteral("kaipiaobao backup: 无法建立数据目录“%1/.local/share/kaipiaobao/Data”："
                                                 "没有访问权限")
                                      .arg(home)),
                 qPrintable(o.err));
    }

    void sessionStart_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a read-only store") << "store 0444" << 0 << "hint|数据只能查看，不能保存：当前账户 %1 没有写入数据库文件“%2”的权限";
        QTest::newRow("a read-only folder with its lock file")
            << "folder 0555, lock" << 0 << "hint|数据只能查看，不能保存：当前账户 %1 没有在数据目录“%3”中写入的权限";
        QTest::newRow("no lock file can be made")
            << "folder 0555" << int(CommandLine::StatusNoData) << "error|无法建立锁文件“%3/Data.mdb.lock”：没有访问权限";
    }
    // What the start tells before the login, as an ordinary account: a store
    // that cannot be written is told at once; a store that cannot be claimed
    // is not used.
    void sessionStart()
    {
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QTemporaryDir app;
        setMode(app.path(), 0755);
        const QString data = app.path() + QStringLiteral("/Data");
        QVERIFY(copyTree(TestSupport::DeliveredDataFolder(), data));
        QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            handOver(it.next());
        handOver(data);
        setMode(data + QStringLiteral("/Data.mdb"), setup.startsWith(QLatin1String("store")) ? 0444 : 0644);
        if (setup.contains(QLatin1String("lock"))) {
            QFile lock(data + QStringLiteral("/Data.mdb.lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.close();
            setMode(lock.fileName(), 0644);
        }
        if (setup.startsWith(QLatin1String("folder")))
            setMode(data, 0555);
        const QString home = freshHome();
        const Outcome o = run(QCoreApplication::applicationFilePath(), {"--role", "session", app.path()}, home, true,
                              {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
        setMode(data, 0755);
        const QString account = privileged() ? QStringLiteral("nobody") : ErrorText::AccountName();
        QCOMPARE(o.status, status);
        const QString expected = filledIn(shown, {account, data + QStringLiteral("/Data.mdb"), data});
        QVERIFY2(o.out.startsWith(expected), qPrintable(o.out + o.err));
        QCOMPARE(o.out.count(QLatin1Char('\n')), 1);
    }

    // A store behind a folder the account cannot enter is not "missing":
    // the reason says so and names the folder.
    void storeBehindAClosedFolder()
    {
        QTemporaryDir app;
        setMode(app.path(), 0755);
        const QString data = app.path() + QStringLiteral("/Data");
        QVERIFY(copyTree(TestSupport::DeliveredDataFolder(), data));
        setMode(data, privileged() ? 0700 : 0);
        const Outcome o = run(QCoreApplication::applicationFilePath(),
                              {"--role", "reason", data + QStringLiteral("/Data.mdb")}, freshHome(), true,
                              {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
        setMode(data, 0755);
        const QString account = privileged() ? QStringLiteral("nobody") : ErrorText::AccountName();
        QCOMPARE(o.out, QStringLiteral("无法读取：没有权限（当前账户 %1 不能进入文件夹“%2”）\n").arg(account, data));
    }
#endif
};

KPB_REGISTER_TEST(TstCommandLine);

// The start of a session on <folder>/Data up to its login, which is then
// cancelled: prints what the boxes said ("hint|…", "error|…") and returns
// the session's status.
static const TestRegistry::RoleRegistrar sessionRole("session", [](const QStringList& args) {
    if (args.size() != 1)
        return 2;
    DataLocation::SetAppFolder(args.at(0));
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (frmLogin && frmLogin->isVisible())
            frmLogin->reject();
    });
    cancel.start(20);
    const int status = AppSession::Run(*qApp);
    for (const TestSupport::FakeUi::Message& m : Fake().messages) {
        const char* kind = m.kind == UiSeam::BoxKind::Hint ? "hint" : m.kind == UiSeam::BoxKind::Error ? "error" : "other";
        std::printf("%s|%s\n", kind, QString(m.text).replace(QLatin1Char('\r'), QLatin1Char(' ')).toUtf8().constData());
    }
    return status;
});

// Why a file cannot be read, as this account sees it.
static const TestRegistry::RoleRegistrar reasonRole("reason", [](const QStringList& args) {
    if (args.size() != 1)
        return 2;
    std::printf("%s\n", ErrorText::NotAFileReason(args.at(0)).toUtf8().constData());
    return 0;
});

#include "tst_commandline.moc"
