#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/IniHelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <iconv.h>
#include <unistd.h>

namespace {
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray toGb18030(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    char* o = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}
} // namespace

class TstIniHelper : public QObject
{
    Q_OBJECT

private slots:
    void readsWithWindowsRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("names ignore letter case") << QByteArray("[Main]\nSkin=Blue\n") << "MAIN"
                                                  << "skin"
                                                  << "Blue";
        QTest::newRow("blanks around the key") << QByteArray("[Main]\n  Skin  =Blue\n") << "Main"
                                               << "Skin"
                                               << "Blue";
        QTest::newRow("blanks around the value") << QByteArray("[Main]\nPath= D:\\a,b;c \n") << "Main"
                                                 << "Path"
                                                 << "D:\\a,b;c";
        QTest::newRow("blanks around key and value")
            << QByteArray("[Main]\nReceiptNOPreCustom = NO \n") << "Main"
            << "ReceiptNOPreCustom"
            << "NO";
        QTest::newRow("tabs around the value") << QByteArray("[Main]\nA=\tx y\t\n") << "Main"
                                               << "A"
                                               << "x y";
        QTest::newRow("double quotes removed") << QByteArray("[Main]\nA= \" x \" \n") << "Main"
                                               << "A"
                                               << " x ";
        QTest::newRow("single quotes removed") << QByteArray("[Main]\nA='x'\n") << "Main"
                                               << "A"
                                               << "x";
        QTest::newRow("only one pair removed") << QByteArray("[Main]\nA=\"\"x\"\"\n") << "Main"
                                               << "A"
                                               << "\"x\"";
        QTest::newRow("empty quotes") << QByteArray("[Main]\nA=\"\"\n") << "Main"
                                      << "A"
                                      << "";
        QTest::newRow("quotes that do not match") << QByteArray("[Main]\nA=\"x'\n") << "Main"
                                                  << "A"
                                                  << "\"x'";
        QTest::newRow("quote at one end only") << QByteArray("[Main]\nA=\"x\n") << "Main"
                                               << "A"
                                               << "\"x";
        QTest::newRow("a lone quote") << QByteArray("[Main]\nA=\"\n") << "Main"
                                      << "A"
                                      << "\"";
        QTest::newRow("quotes inside kept") << QByteArray("[Main]\nA=a \"b\" c\n") << "Main"
                                            << "A"
                                            << "a \"b\" c";
        QTest::newRow("full-width blank is text") << QByteArray("[Main]\nA=\xE3\x80\x80x\n") << "Main"
                                                  << "A" << QStringLiteral("\u3000x");
        QTest::newRow("first duplicate key wins") << QByteArray("[Main]\nA=1\na=2\n") << "Main"
                                                  << "A"
                                                  << "1";
        QTest::newRow("first duplicate section wins")
            << QByteArray("[Main]\nA=1\n[main]\nA=2\nB=3\n") << "Main"
            << "B"
            << "default";
        QTest::newRow("absent section") << QByteArray("[Other]\nA=1\n") << "Main"
                                        << "A"
                                        << "default";
        QTest::newRow("comment line") << QByteArray("[Main]\n;A=1\n") << "Main"
                                      << "A"
                                      << "default";
        QTest::newRow("CRLF lines") << QByteArray("[Main]\r\nA=x\r\n") << "Main"
                                    << "A"
                                    << "x";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Main]\nA=x\n") << "Main"
                                         << "A"
                                         << "x";
        QTest::newRow("Chinese") << QByteArray("[Main]\nLian1=① 存根联\n") << "Main"
                                 << "Lian1"
                                 << "① 存根联";
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[Ma\x01in\n=\n\x80", 12) << "Main"
                                     << "A"
                                     << "default";
    }
    void readsWithWindowsRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = writeFile(dir, content);
        QCOMPARE(IniHelper::ReadIniString(section, key, QStringLiteral("default"), path), expected);
    }

    void integersAndBooleans_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("decimal") << "12" << 12 << true;
        QTest::newRow("hexadecimal") << "0x10" << 16 << true;
        QTest::newRow("negative") << "-1" << -1 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("letters") << "abc" << 7 << true;
        QTest::newRow("digits then letters") << "12abc" << 7 << true;
        QTest::newRow("empty") << "" << 7 << true;
        QTest::newRow("too large") << "99999999999" << 7 << true;
    }
    void integersAndBooleans()
    {
        QFETCH(QString, stored);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "[Main]\nK=" + stored.toUtf8() + "\n");
        QCOMPARE(IniHelper::ReadIniInteger(QStringLiteral("Main"), QStringLiteral("K"), 7, path), integer);
        // Booleans read as integers, any non-zero is true; a default of true shows where the default was
        // used.
        QCOMPARE(IniHelper::ReadIniBool(QStringLiteral("Main"), QStringLiteral("K"), true, path), boolean);
    }

    void writesKeepEveryOtherLine()
    {
        QTemporaryDir dir;
        const QByteArray original = "; shop settings\n[Main]\nA=1\nB= keep me \n\n[Other]\nX=y\n";
        const QString path = writeFile(dir, original);
        QVERIFY(IniHelper::WriteIniString(QStringLiteral("main"), QStringLiteral("a"), QStringLiteral("2"),
                                          path));
        QVERIFY(IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("C"),
                                          QStringLiteral(" lead"), path));
        QVERIFY(IniHelper::WriteIniBool(QStringLiteral("New"), QStringLiteral("On"), true, path));
        QCOMPARE(readFile(path),
                 QByteArray("; shop settings\n[Main]\nA=2\nB= keep me \nC= lead\n\n[Other]\nX=y\n\n"
                            "[New]\nOn=1\n"));
        // Read back as Windows reads it: the blank before the value is dropped.
        QCOMPARE(IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("C"), QString(), path),
                 QStringLiteral("lead"));
        // Written beside and renamed: nothing is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    // A file written anew is for its owner only; an existing file keeps its mode.
    void writeCreatesTheFileForItsOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.ini"));
        QVERIFY(IniHelper::WriteIniInteger(QStringLiteral("Main"), QStringLiteral("N"), 5, path));
        QCOMPARE(IniHelper::ReadIniInteger(QStringLiteral("Main"), QStringLiteral("N"), 0, path), 5);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
        QVERIFY(QFile::permissions(path) & QFile::WriteOwner);

        const QString shared = writeFile(dir, "[Main]\nN=1\n");
        QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(IniHelper::WriteIniInteger(QStringLiteral("Main"), QStringLiteral("N"), 2, shared));
        QCOMPARE(QFile::permissions(shared) & others, QFile::Permissions(QFile::ReadGroup));
    }

    void brokenFilesGiveDefaultsAndSurviveWrites()
    {
        QTemporaryDir dir;
        QByteArray content = "[Main]\nLong=" + QByteArray(10 * 1024 * 1024, 'z') + "\nK=3\nK=4\n";
        const QString path = writeFile(dir, content);
        QCOMPARE(
            IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("Long"), QString(), path).size(),
            2047);
        QCOMPARE(IniHelper::ReadIniInteger(QStringLiteral("Main"), QStringLiteral("K"), 0, path), 3);
        QVERIFY(IniHelper::WriteIniInteger(QStringLiteral("Main"), QStringLiteral("K"), 9, path));
        const QByteArray after = readFile(path);
        QVERIFY(after.contains("Long=" + QByteArray(10 * 1024 * 1024, 'z') + "\n"));
        QVERIFY(after.contains("K=9\nK=4\n"));
    }

    void gb18030FileIsRead()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, toGb18030(QStringLiteral("[Main]\nLian2=② 客户联\n")));
        QCOMPARE(IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("Lian2"), QString(), path),
                 QStringLiteral("② 客户联"));
        // Writing it back keeps the value and stores UTF-8.
        QVERIFY(IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("Lian3"),
                                          QStringLiteral("③"), path));
        QCOMPARE(readFile(path), QStringLiteral("[Main]\nLian2=② 客户联\nLian3=③\n").toUtf8());
    }

    void valuesThatWouldBreakTheFileAreRefused()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "[Main]\nA=1\n");
        QVERIFY(!IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("A"),
                                           QStringLiteral("1\n[X]"), path));
        QCOMPARE(readFile(path), QByteArray("[Main]\nA=1\n"));
    }

    void unreadableFileGivesTheErrorResults()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("folder.ini"));
        QDir().mkpath(path); // a folder where the file should be: it exists but cannot be read
        QCOMPARE(
            IniHelper::ReadIniString(QStringLiteral("Main"), QStringLiteral("A"), QStringLiteral("d"), path),
            QString());
        QCOMPARE(IniHelper::ReadIniInteger(QStringLiteral("Main"), QStringLiteral("A"), 5, path), -1);
        QCOMPARE(IniHelper::ReadIniBool(QStringLiteral("Main"), QStringLiteral("A"), true, path), false);
        QVERIFY(!IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("A"), QStringLiteral("1"),
                                           path));
        QVERIFY(!IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("A"), QStringLiteral("1"),
                                           dir.filePath(QStringLiteral("missing/x.ini"))));
    }

    // The running number goes over the old one in the same file when it is
    // as long; otherwise, and in a file the program would write otherwise,
    // the whole file is written anew as any setting is.
    void runningNumberIsWrittenInPlace_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("as long, CRLF and Chinese kept")
            << QByteArray("[Main]\r\nSkin=蓝色\r\nReceiptNOBeginNum=0000019\r\n\r\n[Other]\r\nA=1\r\n") << "0000020"
            << true << QByteArray("[Main]\r\nSkin=蓝色\r\nReceiptNOBeginNum=0000020\r\n\r\n[Other]\r\nA=1\r\n");
        QTest::newRow("byte order mark kept")
            << QByteArray("\xEF\xBB\xBF[Main]\nReceiptNOBeginNum=0009\n") << "0010" << true
            << QByteArray("\xEF\xBB\xBF[Main]\nReceiptNOBeginNum=0010\n");
        QTest::newRow("longer") << QByteArray("[Main]\nReceiptNOBeginNum=9\n") << "10" << false
                                << QByteArray("[Main]\nReceiptNOBeginNum=10\n");
        QTest::newRow("no line break at the end")
            << QByteArray("[Main]\nReceiptNOBeginNum=0001") << "0002" << false
            << QByteArray("[Main]\nReceiptNOBeginNum=0002\n");
        QTest::newRow("GB18030") << toGb18030(QStringLiteral("[Main]\nName=青川\nReceiptNOBeginNum=0001\n")) << "0002"
                                 << false << QStringLiteral("[Main]\nName=青川\nReceiptNOBeginNum=0002\n").toUtf8();
    }
    void runningNumberIsWrittenInPlace()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(bool, inPlace);
        QFETCH(QByteArray, after);
        TestSupport::TempStore store;
        {
            QFile file(store.configFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(before);
        }
        // A second name of the file shows whether the file itself was written
        // or a new one was put in its place.
        const QString otherName = store.configFile() + QStringLiteral(".link");
        QCOMPARE(::link(QFile::encodeName(store.configFile()).constData(), QFile::encodeName(otherName).constData()),
                 0);
        QVERIFY(IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, value, IniHelper::Durability::InPlace));
        QCOMPARE(readFile(store.configFile()), after);
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOBeginNum), value);
        QCOMPARE(readFile(otherName) == after, inPlace);
    }

    void settingsFileOfTheProgram()
    {
        TestSupport::TempStore store;
        QCOMPARE(IniHelper::ResolveFile(QStringLiteral("Data\\Config.ini")), store.configFile());
        // The delivered file carries the keys the receipt numbers need.
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOPreDate), QStringLiteral("-1"));
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOBeginNum), QStringLiteral("0000001"));
        QVERIFY(IniHelper::Write(ConfigKeys::WindowState, 1));
        QCOMPARE(IniHelper::Read(ConfigKeys::WindowState), 1);
        QVERIFY(QFile::remove(store.configFile()));
        QCOMPARE(IniHelper::Read(ConfigKeys::Skin), QStringLiteral("Notes Sport"));
        QCOMPARE(IniHelper::Read(ConfigKeys::isPortrait), true);
        QCOMPARE(IniHelper::Read(ConfigKeys::Lian1), QStringLiteral("① 存根联"));
        QCOMPARE(IniHelper::Read(ConfigKeys::Lian1Setting), QStringLiteral("①存根联"));
        QCOMPARE(IniHelper::Read(ConfigKeys::DatabaseBackupPath),
                 QDir::homePath() + QStringLiteral("/青川开票宝（备份目录）"));
    }
};

KPB_REGISTER_TEST(TstIniHelper);
#include "tst_inihelper.moc"
