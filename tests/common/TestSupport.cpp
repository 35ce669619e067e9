#include "TestSupport.h"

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
#include <QSqlQuery>
#include <QTest>
#include <QTextDocument>

namespace TestSupport {

FakeUi& Fake()
{
    return static_cast<FakeUi&>(Ui());
}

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
    ADOHelper::CloseConnections();
    if (!m_dir.isValid())
        return;
    const QString from = DeliveredDataFolder();
    const QString to = dataFolder();
    QDir().mkpath(to + QStringLiteral("/Template"));
    bool ok = QFileInfo(from + QStringLiteral("/Data.mdb")).isFile();
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        ok = QFile::copy(file, target) && ok;
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    DataLocation::SetAppFolder(appFolder());
    GlobalHelper::ClearSession();
    // As the program holds it from its start.
    ok = StoreLock::Process().lock(StoreLock::Mode::Shared) == StoreLock::Result::Locked && ok;
    m_valid = ok;
}

QString toolTipShown(const QVariant& tip)
{
    const QString text = tip.toString();
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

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

void KeyboardKeys(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString chunk(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            chunk += text.at(++i);
        QWidget* target = keyboardTarget();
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
    store = std::make_unique<TempStore>();
    QVERIFY(store->isValid());
    Fake().reset();
}

void StoreTestCase::cleanup()
{
    store.reset();
}

TempStore::~TempStore()
{
    ADOHelper::CloseConnections();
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
        q.bindValue(
            i, v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    }
}
} // namespace

bool TempStore::exec(const QString& sql, const QVariantList& args)
{
    QSqlQuery q(ADOHelper::Connection());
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

FixedNow::FixedNow(const QDateTime& moment)
{
    Clock::SetFixedNow(moment);
}
FixedNow::~FixedNow()
{
    Clock::SetFixedNow(QDateTime());
}

} // namespace TestSupport
