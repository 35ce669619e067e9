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
// whether anything could open it.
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
        QTest::newRow("opened in the foreground") << QStringLiteral("sleep 6") << true;
        QTest::newRow("no launcher installed") << QString() << false;
    }
    void opensThroughXdgOpen()
    {
        QFETCH(QString, script);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString given = bin.filePath(QStringLiteral("given.txt"));
        if (!script.isEmpty()) {
            QFile opener(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write(
                QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n%2\n")
                    .arg(given, script)
                    .toUtf8());
            opener.close();
            QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        const QString folder = bin.filePath(QStringLiteral("收据 模板"));
        QElapsedTimer clock;
        clock.start();
        bool result = false;
        {
            const OnlyOnPath path(bin.path());
            QtUiSeam desktop;
            result = desktop.openFolder(folder);
        }
        QCOMPARE(result, opened);
        QVERIFY(clock.elapsed() < 5000); // never waits for a browser in the foreground
        if (!script.isEmpty()) {
            QFile seen(given);
            QVERIFY(seen.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(seen.readAll()),
                     QStringLiteral("1|") + folder); // one argument, as given
        }
    }
};

KPB_REGISTER_TEST(TstFolderOpener);
#include "tst_folderopener.moc"
