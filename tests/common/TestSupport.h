#pragma once

#include "core/UiSeam.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class QComboBox;
#include <memory>

namespace TestSupport {

// Records every dialog instead of showing it and answers from queues.
class FakeUi : public UiSeam
{
public:
    struct Message
    {
        BoxKind kind;
        QString caption;
        QString text;
    };

    QList<Message> messages;
    QQueue<bool> yesNoAnswers; // empty queue: "No"
    QList<QString> questions;
    QQueue<QString> fileAnswers;   // open/save choosers; empty queue: cancel
    QStringList saveProposals;     // the name each save chooser proposed, oldest first
    QQueue<QString> folderAnswers; // folder chooser; empty queue: cancel
    QStringList folderStarts;      // the folder each folder chooser opened in, oldest first
    QStringList openedFolders;
    bool folderOpens = true; // false: as on a desktop with nothing to open a folder
    int calculatorStarts = 0;
    bool calculatorAvailable = true;
    QQueue<Answer> yesNoCancelAnswers; // empty queue: Cancel
    // The program's own modal windows: each is handed to onDialog (when set)
    // instead of being run, then "closed" with the next queued result.
    QList<QString> dialogsRun; // their window titles, oldest first
    std::function<void(QDialog*)> onDialog;
    QQueue<int> dialogResults; // empty queue: QDialog::Rejected
    int printerDialogs = 0;
    QQueue<bool> printerAnswers; // empty queue: cancelled

    void reset();
    // The texts of the boxes of one kind, oldest first.
    QStringList texts(BoxKind kind) const;
    // The data layer's error reports shown so far.
    QStringList errorReports() const { return texts(BoxKind::Plain); }

    void showMessage(BoxKind kind, const QString& caption, const QString& text) override;
    bool askYesNo(const QString& caption, const QString& text) override;
    Answer askYesNoCancel(const QString& caption, const QString& text) override;
    QString chooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override;
    QString chooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override;
    QString chooseFolder(QWidget*, const QString&, const QString&) override;
    void openFolder(const QString& folder, std::function<void()> failed) override;
    bool startCalculator() override;
    int execDialog(QDialog* dialog) override;
    bool choosePrinter(QWidget* parent, QPrinter* printer) override;
};

// The fake installed by the test runner.
FakeUi& Fake();

// A private copy of the delivered Data folder (Data.mdb, Config.ini,
// Template/) that the program uses while the object lives; the process holds
// its shared claim on that store meanwhile, as the program does. In a run on
// the server store (TestServer.h) its Config.ini points at a fresh database
// of the test server instead of Data.mdb.
class TempStore
{
public:
    TempStore();
    ~TempStore();
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    bool isValid() const { return m_valid; }
    // Why it is not valid, when known.
    QString problem() const { return m_problem; }
    QString appFolder() const;
    QString dataFolder() const;
    QString databaseFile() const;
    QString configFile() const;

    // Runs raw SQL on the copy (set-up and inspection, outside the program's layer).
    bool exec(const QString& sql, const QVariantList& args = {});
    // The first column of the first row, or an invalid value.
    QVariant scalar(const QString& sql, const QVariantList& args = {});
    // The first column of every row, as text.
    QStringList column(const QString& sql, const QVariantList& args = {});

    // Faults and other writers, as a trigger named `name` before each insert
    // into the table, for the row where `when` holds (written with "new.",
    // empty: every row), on either store: runs the statement, or fails the
    // insert with the message.
    bool runBeforeInsert(const QString& name, const QString& table, const QString& when, const QString& statement);
    bool failInsert(const QString& name, const QString& table, const QString& when, const QString& message);
    bool dropTrigger(const QString& name, const QString& table);

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_database; // on the test server
    QString m_problem;
};

// A session of its own on the store the program uses now, as another
// program on the same store has: its units of work are its own.
class OtherSession
{
public:
    explicit OtherSession(const QString& name);
    ~OtherSession();
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    // Why it did not open or the last statement failed.
    QString problem() const;
    // Statements without values run unprepared (on the server: lock table…).
    bool exec(const QString& sql, const QVariantList& args = {});
    // The first column of every row, as text.
    QStringList column(const QString& sql);

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_problem;
};

// SQL for an integer expression as decimal text, zero-padded to the width, on
// the store of this run (set-up statements of the tests).
QString ZeroPaddedSql(const QString& expression, int width);

// Fixes "now" while the object lives.
class FixedNow
{
public:
    explicit FixedNow(const QDateTime& moment);
    ~FixedNow();
};

// The delivered Data folder that TempStore copies.
QString DeliveredDataFolder();

// What a tool tip shows: tool tips take text that looks like HTML for rich text.
QString toolTipShown(const QVariant& tip);

// Types the text key by key; characters beyond ASCII (Chinese, emoji) arrive
// as the text of a key event, as an input method delivers them.
void TypeKeys(QWidget* box, const QString& text);

// Keys as the keyboard delivers them: to the pop-up list that is open, if
// any, otherwise to the widget with the focus. The window must be active.
void KeyboardKeys(const QString& text);
void KeyboardKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The items a box's pinyin filter offers in its list under the box; none while the list is closed.
QStringList Offered(const QComboBox* box);

// A test class whose every test starts on a fresh store of its own and with
// the fake seam emptied.
class StoreTestCase : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<TempStore> store;

protected slots:
    // A class with set-up of its own calls these from its own init and cleanup.
    void init();
    void cleanup();
};

} // namespace TestSupport
