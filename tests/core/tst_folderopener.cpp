#include "TestRegistry.h"

#include "core/UiSeam.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// PATH holds only `folder` while the object lives.
class OnlyOnPath
{
public:
    explicit OnlyOnPath(const QString& folder) : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", folder.toLocal8Bit());
    }
    ~OnlyOnPath() { qputenv("PATH", m_saved); }
    OnlyOnPath(const OnlyOnPath&) = delete;
    OnlyOnPath& operator=(const OnlyOnPath&) = delete;

private:
    QByteArray m_saved;
};

} // namespace

// The desktop's way to open a folder: xdg-open, whose exit status says
// whether anything could open it. The program never waits for it.
class TstFolderOpener : public QObject
{
    Q_OBJECT
private slots:
    void opensThroughXdgOpen_data()
    {
        QTest::addColumn<QString>("script"); // empty: no xdg-open at all
        QTest::addColumn<bool>("opened");
        QTest::newRow("a file browser opens it") << QStringLiteral("exit 0") << true;
        QTest::newRow("nothing to open it with")
            << QStringLiteral("echo 'no method available' >&2; exit 3") << false;
        QTest::newRow("giving up after a while") << QStringLiteral("sleep 2; exit 3") << false;
        QTest::newRow("opened in the foreground") << QStringLiteral("sleep 3") << true;
        QTest::newRow("no launcher installed") << QString() << false;
    }
    void opensThroughXdgOpen()
    {
        QFETCH(QString, script);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString given = bin.filePath(QStringLiteral("given.txt"));
        const QString ended = bin.filePath(QStringLiteral("ended"));
        if (!script.isEmpty()) {
            QFile opener(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(opener.open(QIODevice::WriteOnly));
            // What it was given, then its work; a trap notes its end.
            opener.write(QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\ntrap \"touch '%1'\" EXIT\n"
                                        "printf '%s|%s' \"$#\" \"$1\" > '%2'\n%3\n")
                             .arg(ended, given, script)
                             .toUtf8());
            opener.close();
            QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        const QString folder = bin.filePath(QStringLiteral("收据 模板"));
        int failures = 0;
        QElapsedTimer clock;
        clock.start();
        {
            const OnlyOnPath path(bin.path());
            QtUiSeam desktop;
            desktop.openFolder(folder, [&failures] { ++failures; });
        }
        QVERIFY(clock.elapsed() < 1000); // the window goes on at once
        if (!script.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ended), 10000);
            QTest::qWait(100); // its end reaches the program
            QFile seen(given);
            QVERIFY(seen.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(seen.readAll()),
                     QStringLiteral("1|") + folder); // one argument, as given
        }
        QTRY_COMPARE_WITH_TIMEOUT(failures, opened ? 0 : 1, 2000);
        QTest::qWait(200);
        QCOMPARE(failures, opened ? 0 : 1); // told once, or not at all
    }
};

KPB_REGISTER_TEST(TstFolderOpener);
#include "tst_folderopener.moc"
