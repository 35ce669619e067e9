/*
 * Supplies the fakes and helpers the tests build on. FakeUi stands in for the UI seam: it logs
 * each message, question, chooser and dialog call, and answers from queues the test fills in
 * advance. TempStore copies the delivered Data folder into a temporary directory and points the
 * program at that copy. On a server run it also sets up a fresh database, and it takes the shared
 * store lock; its destructor undoes these steps. Its raw SQL helpers and trigger helpers use the
 * program's current connection, and OtherSession clones that connection as a second, independent
 * session.
 */
#include "TestSupport.h"
#include "TestServer.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/PinyinFilter.h"
#include "core/StoreLock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTextDocument>

namespace TestSupport {

// Works only while the seam installed by the runner really is a FakeUi; the static_cast does no
// check.
FakeUi& Fake()
{
    return static_cast<FakeUi&>(Ui());
}

// Puts every log and queue back to the values the header starts them with, so answers queued by
// one test cannot leak into the next.
void FakeUi::reset()
{
    messages.clear();
    yesNoAnswers.clear();
    questions.clear();
    fileAnswers.clear();
    saveProposals.clear();
    folderAnswers.clear();
    folderStarts.clear();
    openedFolders.clear();
    folderOpens = true;
    calculatorStarts = 0;
    calculatorAvailable = true;
    yesNoCancelAnswers.clear();
    dialogsRun.clear();
    onDialog = nullptr;
    dialogResults.clear();
    printerDialogs = 0;
    printerAnswers.clear();
}

QStringList FakeUi::texts(BoxKind kind) const
{
    QStringList list;
    for (const Message& m : messages) {
        if (m.kind == kind)
            list << m.text;
    }
    return list;
}

void FakeUi::showMessage(BoxKind kind, const QString& caption, const QString& text)
{
    messages.append({kind, caption, text});
}

// The question text is logged whether or not an answer is queued, so a test can check what was
// asked even when it relied on the default.
bool FakeUi::askYesNo(const QString& /*caption*/, const QString& text)
{
    questions << text;
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
}

UiSeam::Answer FakeUi::askYesNoCancel(const QString& /*caption*/, const QString& text)
{
    questions << text;
    return yesNoCancelAnswers.isEmpty() ? Answer::Cancel : yesNoCancelAnswers.dequeue();
}

QString FakeUi::chooseOpenFile(QWidget*, const QString&, const QString&, const QString&)
{
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

// The proposed folder is logged before the answer is taken. Open and save choosers share
// fileAnswers, so answers must be queued in the order the program asks.
QString FakeUi::chooseSaveFile(QWidget*, const QString&, const QString& folder, const QString&)
{
    saveProposals << folder;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString FakeUi::chooseFolder(QWidget*, const QString&, const QString& folder)
{
    folderStarts << folder;
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

// The folder is logged in either case. The failure callback runs only when folderOpens is false
// and a callback was passed.
void FakeUi::openFolder(const QString& folder, std::function<void()> failed)
{
    openedFolders << folder;
    if (!folderOpens && failed)
        failed();
}

bool FakeUi::startCalculator()
{
    ++calculatorStarts;
    return calculatorAvailable;
}

// The title is logged before onDialog runs, so it is the title at opening, even if onDialog
// changes it; the dialog itself is never shown.
int FakeUi::execDialog(QDialog* dialog)
{
    dialogsRun << dialog->windowTitle();
    if (onDialog)
        onDialog(dialog);
    return dialogResults.isEmpty() ? int(QDialog::Rejected) : dialogResults.dequeue();
}

bool FakeUi::choosePrinter(QWidget*, QPrinter*)
{
    ++printerDialogs;
    return printerAnswers.isEmpty() ? false : printerAnswers.dequeue();
}

QString DeliveredDataFolder()
{
    return QStringLiteral(KPB_DELIVERED_DATA_DIR);
}

TempStore::TempStore()
{
    // Closes the program's connections first, so none stays on an earlier test's store while the
    // app folder changes underneath it.
    ADOHelper::CloseConnections();
    if (!m_dir.isValid())
        return;
    const QString from = DeliveredDataFolder();
    const QString to = dataFolder();
    // Template is made up front because the iterator yields files only, so an empty delivered
    // Template folder would otherwise be missing from the copy.
    QDir().mkpath(to + QStringLiteral("/Template"));
    // Validity starts from the delivered Data.mdb existing. Each copy is then combined with the
    // copy call on the left, so every remaining file is still copied after one fails.
    bool ok = QFileInfo(from + QStringLiteral("/Data.mdb")).isFile();
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Keeps the part of the path below the source root, e.g. from "/d" and file
        // "/d/Template/a.xls" give dataFolder() + "/Template/a.xls".
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        ok = QFile::copy(file, target) && ok;
        // Owner read and write on each copy, so tests can change it and the temporary folder can
        // later delete it, whatever the delivered files' permissions are.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (ok && OnServer()) {
        // The same Data folder, its Config.ini pointing at a fresh database of the test server.
        TestServer& server = TestServer::Get();
        m_database = server.createDatabase(&m_problem);
        ok = !m_database.isEmpty();
        if (ok)
            server.writeConfig(configFile(), m_database);
    }
    // The program is pointed at the temporary folder only after the copy and any server config are
    // in place; the session is cleared so no state carries over.
    DataLocation::SetAppFolder(appFolder());
    GlobalHelper::ClearSession();
    // As the program holds it from its start.
    ok = StoreLock::Process().lock(StoreLock::Mode::Shared) == StoreLock::Result::Locked && ok;
    m_valid = ok;
}

// Qt::mightBeRichText is a heuristic. Text it takes for HTML is rendered and flattened, e.g.
// "<b>Total</b>" gives "Total"; other text comes back unchanged.
QString toolTipShown(const QVariant& tip)
{
    const QString text = tip.toString();
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// ASCII goes through keyClick, which maps it to key codes; any other character is sent as the text
// of a Key_unknown event. E.g. "a中" gives a click of 'a', then one event with text "中"; a
// surrogate pair is sent as one event.
void TypeKeys(QWidget* box, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
            continue;
        }
        QString chunk(c);
        if (c.isHighSurrogate() && i + 1 < text.size())
            chunk += text.at(++i);
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, chunk, Qt::NoModifier);
    }
}

namespace {
QWidget* keyboardTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget();
}
} // namespace

// The target is looked up again for each character, because a key can open or close a pop-up. Each
// character, with a surrogate pair kept together, goes through TypeKeys.
void KeyboardKeys(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString chunk(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            chunk += text.at(++i);
        QWidget* target = keyboardTarget();
        // On failure QVERIFY2 returns only from this helper; the calling test carries on unless it
        // checks QTest::currentTestFailed.
        QVERIFY2(target, "no widget takes the keys");
        TypeKeys(target, chunk);
    }
}

void KeyboardKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = keyboardTarget();
    QVERIFY2(target, "no widget takes the key");
    QTest::keyClick(target, key, modifiers);
}

QStringList Offered(const QComboBox* box)
{
    QStringList items;
    const QAbstractItemView* popup = PinyinFilter::Popup(box);
    if (!popup || !popup->isVisible())
        return items;
    for (int r = 0; r < popup->model()->rowCount(); ++r)
        items << popup->model()->index(r, 0).data().toString();
    return items;
}

void StoreTestCase::init()
{
    KPB_SKIP_WITHOUT_SERVER();
    store = std::make_unique<TempStore>();
    QVERIFY2(store->isValid(), qPrintable(store->problem()));
    Fake().reset();
}

void StoreTestCase::cleanup()
{
    store.reset();
}

// Connections close before the server database is dropped and m_dir deletes the files, so no
// program connection remains on them. The lock and app folder are cleared last, so the next
// TempStore starts clean.
TempStore::~TempStore()
{
    ADOHelper::CloseConnections();
    if (!m_database.isEmpty())
        TestServer::Get().dropDatabase(m_database);
    StoreLock::Process().unlock();
    DataLocation::SetAppFolder(QString());
    GlobalHelper::ClearSession();
}

QString TempStore::appFolder() const
{
    return m_dir.path();
}
QString TempStore::dataFolder() const
{
    return m_dir.path() + QStringLiteral("/Data");
}
QString TempStore::databaseFile() const
{
    return dataFolder() + QStringLiteral("/Data.mdb");
}
QString TempStore::configFile() const
{
    return dataFolder() + QStringLiteral("/Config.ini");
}

namespace {
// Like the program's data layer: a null text is stored as empty text.
void bindAll(QSqlQuery& q, const QVariantList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        // Only a QString-typed null becomes ""; an invalid QVariant with no type is bound
        // unchanged and reaches the store as NULL.
        q.bindValue(
            i, v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    }
}
} // namespace

bool TempStore::exec(const QString& sql, const QVariantList& args)
{
    QSqlQuery q(ADOHelper::Connection());
    // A server prepares no statement that defines things (create trigger…).
    if (args.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    bindAll(q, args);
    return q.exec();
}

QVariant TempStore::scalar(const QString& sql, const QVariantList& args)
{
    QSqlQuery q(ADOHelper::Connection());
    if (!q.prepare(sql))
        return {};
    bindAll(q, args);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

QStringList TempStore::column(const QString& sql, const QVariantList& args)
{
    QSqlQuery q(ADOHelper::Connection());
    QStringList values;
    if (!q.prepare(sql))
        return values;
    bindAll(q, args);
    if (q.exec()) {
        while (q.next())
            values << q.value(0).toString();
    }
    return values;
}

namespace {
// The trigger's body in the server's procedural language; SQLite takes it inline.
bool addTrigger(TempStore& store, const QString& name, const QString& table, const QString& when,
                const QString& fileBody, const QString& serverBody)
{
    // On SQLite, e.g. name "t", table "tb_Payee", when "new.Name = 'x'" and body B give "create
    // trigger t before insert on tb_Payee when new.Name = 'x' begin B; end". An empty when drops
    // the clause.
    if (!OnServer())
        return store.exec(QStringLiteral("create trigger %1 before insert on %2 %3 begin %4; end")
                              .arg(name, table, when.isEmpty() ? QString() : QStringLiteral("when ") + when,
                                   fileBody));
    // On the server the condition moves into a function named name_fn, with an empty when becoming
    // "true". The trigger is created only if that function was. %1 appears twice in the trigger
    // statement and arg fills both.
    return store.exec(QStringLiteral("create function %1_fn() returns trigger language plpgsql as $$ "
                                     "begin if %2 then %3; end if; return new; end $$")
                          .arg(name, when.isEmpty() ? QStringLiteral("true") : when, serverBody)) &&
           store.exec(QStringLiteral("create trigger %1 before insert on %2 for each row execute function %1_fn()")
                          .arg(name, table));
}
} // namespace

bool TempStore::runBeforeInsert(const QString& name, const QString& table, const QString& when,
                                const QString& statement)
{
    return addTrigger(*this, name, table, when, statement, statement);
}

bool TempStore::failInsert(const QString& name, const QString& table, const QString& when,
                           const QString& message)
{
    return addTrigger(*this, name, table, when, QStringLiteral("select raise(abort, '%1')").arg(message),
                      QStringLiteral("raise exception '%1'").arg(message));
}

bool TempStore::dropTrigger(const QString& name, const QString& table)
{
    // The server needs the table to drop a trigger, SQLite only the name, so table is used only on
    // the server.
    return OnServer() ? exec(QStringLiteral("drop trigger %1 on %2").arg(name, table))
                      : exec(QStringLiteral("drop trigger %1").arg(name));
}

OtherSession::OtherSession(const QString& name) : m_name(name)
{
    m_db = QSqlDatabase::cloneDatabase(ADOHelper::Connection(), name);
    if (!m_db.open())
        m_problem = m_db.lastError().text();
}

OtherSession::~OtherSession()
{
    // Closing ends the session; a unit still open is rolled back.
    m_db.close();
    // The handle is released before removeDatabase because Qt removes a connection cleanly only
    // once no QSqlDatabase object still refers to it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString OtherSession::problem() const
{
    return m_problem;
}

bool OtherSession::exec(const QString& sql, const QVariantList& args)
{
    QSqlQuery q(m_db);
    // Without values the statement runs unprepared. With values, the comma operator binds and then
    // executes, and a failed prepare skips both.
    const bool ok = args.isEmpty() ? q.exec(sql) : (q.prepare(sql) && (bindAll(q, args), q.exec()));
    if (!ok)
        m_problem = q.lastError().text();
    return ok;
}

QStringList OtherSession::column(const QString& sql)
{
    QSqlQuery q(m_db);
    QStringList values;
    if (!q.exec(sql))
        m_problem = q.lastError().text();
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QString ZeroPaddedSql(const QString& expression, int width)
{
    // E.g. expression "ID" and width 5 give "lpad((ID)::text, 5, '0')" on the server and
    // "printf('%05d', ID)" on SQLite.
    return OnServer() ? QStringLiteral("lpad((%1)::text, %2, '0')").arg(expression).arg(width)
                      : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d', ") + expression +
                            QLatin1Char(')');
}

FixedNow::FixedNow(const QDateTime& moment)
{
    // The destructor clears the moment with a null QDateTime, so an inner FixedNow ending also
    // ends an outer one.
    Clock::SetFixedNow(moment);
}
FixedNow::~FixedNow()
{
    Clock::SetFixedNow(QDateTime());
}

} // namespace TestSupport
