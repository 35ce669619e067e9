#include "core/ADOHelper.h"

#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/ErrorText.h"
#include "core/IniHelper.h"
#include "core/UiSeam.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>

#include <stdexcept>

namespace ADOHelper {

namespace {

const QString ReportPrefix = QStringLiteral("函数名：");

QString connectionName()
{
    return QStringLiteral("kpb-store-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

QString sqlErrorClass(const QSqlError& error)
{
    switch (error.type()) {
    case QSqlError::ConnectionError:
        return QStringLiteral("QSqlError(ConnectionError)");
    case QSqlError::StatementError:
        return QStringLiteral("QSqlError(StatementError)");
    case QSqlError::TransactionError:
        return QStringLiteral("QSqlError(TransactionError)");
    case QSqlError::UnknownError:
    case QSqlError::NoError:
        break;
    }
    return QStringLiteral("QSqlError");
}

// Table and column names cannot be bound; they come from the program's own
// code, and this keeps anything else out of the statement text.
bool isIdentifier(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\[[A-Za-z_][A-Za-z0-9_]*\\]|[A-Za-z_][A-Za-z0-9_]*)$"));
    return pattern.match(name).hasMatch();
}

struct StoreError : std::runtime_error
{
    QString errorClass;
    QString message;
    StoreError(QString cls, QString msg)
        : std::runtime_error("store"), errorClass(std::move(cls)), message(std::move(msg))
    {
    }
};

QSqlDatabase openConnection()
{
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        QSqlDatabase::removeDatabase(name);
    }
    const QString file = DataLocation::DatabaseFile();
    if (const QString problem = ErrorText::NotAFileReason(file); !problem.isEmpty())
        throw StoreError(QStringLiteral("QSqlError(ConnectionError)"),
                         QStringLiteral("数据库文件“%1”%2").arg(QDir::toNativeSeparators(file), problem));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // mode=rw: opening never creates a missing file.
    QUrl url = QUrl::fromLocalFile(file);
    url.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw StoreError(sqlErrorClass(error), ErrorText::SqlReason(error));
    }
    return db;
}

bool prepareAndExec(QSqlQuery& query, const QString& sql, const QVariantList& args)
{
    if (!query.prepare(sql))
        return false;
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& value = args.at(i);
        // Texts are never NULL in this store; an untouched box gives a null QString.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, value);
    }
    return query.exec();
}

void requireAccess(const QString& kind)
{
    if (kind != KindAccess)
        throw StoreError(QStringLiteral("EDatabaseKind"), QStringLiteral("不支持的数据库类型：%1").arg(kind));
}

} // namespace

QString LowerAsciiLetters(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return result;
}

QString ContainsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void ShowErrorReport(const QString& operation, const QString& errorClass, const QString& message)
{
    Ui().showMessage(UiSeam::BoxKind::Plain, QCoreApplication::applicationName(),
                     ReportPrefix + operation + QStringLiteral("\r异常类名：") + errorClass +
                         QStringLiteral("\r异常信息：") + message);
}

void ShowSqlErrorReport(const QString& operation, const QSqlError& error)
{
    ShowErrorReport(operation, sqlErrorClass(error), ErrorText::SqlReason(error));
}

QSqlDatabase Connection()
{
    try {
        return openConnection();
    } catch (const StoreError&) {
        return QSqlDatabase();
    }
}

bool CheckStore(QString* reason)
{
    try {
        QSqlDatabase db = openConnection();
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name in "
                                   "('tb_ReceiptMain','tb_ReceiptDetail','tb_User','tb_PrintSetting')")) ||
            !q.next() || q.value(0).toInt() != 4) {
            const QString why = q.lastError().isValid() ? ErrorText::SqlReason(q.lastError())
                                                        : QStringLiteral("文件中没有收据数据表");
            q = QSqlQuery();
            db = QSqlDatabase();
            CloseConnections();
            if (reason)
                *reason = why;
            return false;
        }
        return true;
    } catch (const StoreError& e) {
        if (reason)
            *reason = e.message;
        return false;
    }
}

void CloseConnections()
{
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString GetConnString(const QString& kind)
{
    if (kind == KindAccess)
        return DataLocation::DatabaseFile();

    const QString section = kind.toLower();
    const QString ds = IniHelper::ReadIniString(section, QStringLiteral("DataSource"), QString());
    const QString db = IniHelper::ReadIniString(section, QStringLiteral("Database"), QString());
    const QString uid = IniHelper::ReadIniString(section, QStringLiteral("UserID"), QString());
    QString pwd = IniHelper::ReadIniString(section, QStringLiteral("Password"), QString());
    if (!pwd.trimmed().isEmpty())
        pwd = DecryptString(pwd, IniHelper::Read(ConfigKeys::ConnPasswordKey));
    else
        pwd.clear();

    if (section == QLatin1String("mssql"))
        return QStringLiteral("Provider= SQLOLEDB.1; PassWord = ") + pwd +
               QStringLiteral(";Persist Security Info = True; User ID = ") + uid +
               QStringLiteral("; Initial Catalog = ") + db + QStringLiteral("; Data Source = ") + ds +
               QStringLiteral(";");
    if (section == QLatin1String("sybase_oledb"))
        return QStringLiteral("Provider=Sybase.ASEOLEDBProvider;Data Source=") + ds +
               QStringLiteral(";Password=") + pwd + QStringLiteral(";User ID=") + uid +
               QStringLiteral(";Connect Timeout=60;");
    if (section == QLatin1String("sybase_odbc"))
        return QStringLiteral("prodiver={Sybase ASE ODBC Driver};dsn=") + ds + QStringLiteral(";uid=") + uid +
               QStringLiteral(";pwd=") + pwd;
    return QString();
}

bool GetQuery(QSqlQuery& query, const QString& sql, const QVariantList& args, const QString& kind)
{
    try {
        requireAccess(kind);
        query = QSqlQuery(openConnection());
        query.setForwardOnly(true);
        if (!prepareAndExec(query, sql, args))
            throw StoreError(sqlErrorClass(query.lastError()), ErrorText::SqlReason(query.lastError()));
        return true;
    } catch (const StoreError& e) {
        query = QSqlQuery();
        ShowErrorReport(QStringLiteral("GetQuery"), e.errorClass, e.message);
        return false;
    }
}

bool ExecSql(const QString& sql, const QVariantList& args, const QString& kind)
{
    try {
        requireAccess(kind);
        QSqlQuery query(openConnection());
        if (!prepareAndExec(query, sql, args))
            throw StoreError(sqlErrorClass(query.lastError()), ErrorText::SqlReason(query.lastError()));
        return query.numRowsAffected() > 0;
    } catch (const StoreError& e) {
        ShowErrorReport(QStringLiteral("ExecSql"), e.errorClass, e.message);
        return false;
    }
}

bool ExecInsert(const QString& sql, const QVariantList& args, const QString& kind)
{
    return ExecSql(sql, args, kind);
}
bool ExecUpdate(const QString& sql, const QVariantList& args, const QString& kind)
{
    return ExecSql(sql, args, kind);
}
bool ExecDelete(const QString& sql, const QVariantList& args, const QString& kind)
{
    return ExecSql(sql, args, kind);
}

bool Exists(const QString& table, const QString& field, const QString& value, bool ignoreCase)
{
    if (!isIdentifier(table) || !isIdentifier(field)) {
        ShowErrorReport(QStringLiteral("Exists"), QStringLiteral("EInvalidName"),
                        QStringLiteral("无效的表名或字段名：%1.%2").arg(table, field));
        return false;
    }
    QStringList lines;
    lines << QStringLiteral(" select ") + field << QStringLiteral(" from ") + table;
    QVariantList args;
    if (ignoreCase) {
        // NOCASE folds A-Z only, like LowerAsciiLetters, and can use the
        // store's NOCASE indexes where lower(field) would scan the table.
        lines << QStringLiteral(" where ") + field + QStringLiteral(" = ? collate nocase ");
        args << value;
    } else {
        lines << QStringLiteral(" where ") + field + QStringLiteral(" = ? ");
        args << value;
    }
    lines << QStringLiteral(" limit 1 ");
    try {
        QSqlQuery query(openConnection());
        query.setForwardOnly(true);
        if (!prepareAndExec(query, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), args))
            throw StoreError(sqlErrorClass(query.lastError()), ErrorText::SqlReason(query.lastError()));
        return query.next();
    } catch (const StoreError& e) {
        ShowErrorReport(QStringLiteral("Exists"), e.errorClass, e.message);
        return false;
    }
}

QStringList GetFieldList(const QString& sql, const QVariantList& args, const QString& kind)
{
    QStringList list;
    QSqlQuery query;
    if (GetQuery(query, sql, args, kind)) {
        while (query.next())
            list << query.value(0).toString();
    }
    return list;
}

int BindComboBox1(QComboBox* combo, const QString& sql, const QVariantList& args, const QString& fieldName,
                  const QString& kind)
{
    try {
        requireAccess(kind);
        QSqlQuery query(openConnection());
        query.setForwardOnly(true);
        if (!prepareAndExec(query, sql, args))
            throw StoreError(sqlErrorClass(query.lastError()), ErrorText::SqlReason(query.lastError()));
        const int field = query.record().indexOf(fieldName);
        if (field < 0)
            throw StoreError(QStringLiteral("EDatabaseError"),
                             QStringLiteral("找不到字段：%1").arg(fieldName));
        QStringList items;
        while (query.next())
            items << query.value(field).toString();
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(items.isEmpty() ? -1 : 0);
        return static_cast<int>(items.size());
    } catch (const StoreError& e) {
        ShowErrorReport(QStringLiteral("BindComboBox1"), e.errorClass, e.message);
        return 0;
    }
}

void SetComboBoxItemIndex(QComboBox* combo, const QString& text)
{
    if (!combo) {
        ShowErrorReport(QStringLiteral("SetComboBoxItemIndex"), QStringLiteral("EAccessViolation"),
                        QStringLiteral("没有可选择的下拉框"));
        return;
    }
    combo->setCurrentIndex(-1);
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(text);
}

QString DecryptString(const QString& source, const QString& key)
{
    auto pairAt = [&source](int position, bool* ok) { // position is 1-based
        return source.mid(position - 1, 2).toInt(ok, 16);
    };
    const auto fail = [] {
        ShowErrorReport(QStringLiteral("DecryptString"), QStringLiteral("EConvertError"),
                        QStringLiteral("密文不是有效的十六进制文本"));
        return QString();
    };
    if (source.size() < 4 || key.isEmpty())
        return fail();

    const int keyLength = static_cast<int>(key.size());
    int keyPosition = 0;
    bool ok = false;
    int offset = pairAt(1, &ok);
    if (!ok || source.mid(0, 2).size() != 2)
        return fail();
    QString result;
    int position = 3;
    do {
        if (position + 1 > source.size())
            return fail();
        const int v = pairAt(position, &ok);
        if (!ok)
            return fail();
        keyPosition = keyPosition < keyLength ? keyPosition + 1 : 1;
        int t = v ^ key.at(keyPosition - 1).unicode();
        t = t <= offset ? t + 255 - offset : t - offset;
        result.append(QChar(t));
        offset = v;
        position += 2;
    } while (position < source.size());
    return result;
}

void ShowDoneBox(const QString& message)
{
    Ui().showMessage(UiSeam::BoxKind::Done, QStringLiteral("完成"), message);
}
void ShowHintBox(const QString& message)
{
    Ui().showMessage(UiSeam::BoxKind::Hint, QStringLiteral("提示"), message);
}
void ShowErrorBox(const QString& message)
{
    Ui().showMessage(UiSeam::BoxKind::Error, QStringLiteral("错误"), message);
}
bool ShowConfirmBox(const QString& message)
{
    return Ui().askYesNo(QStringLiteral("确认"), message);
}

} // namespace ADOHelper

DbTransaction::DbTransaction(Lock lock)
{
    QSqlDatabase db = ADOHelper::Connection();
    if (!db.isValid())
        return;
    QString error;
    if (lock == Lock::Immediate) {
        // The driver's own transaction() begins a deferred one.
        QSqlQuery begin(db);
        m_active = begin.exec(QStringLiteral("begin immediate"));
        if (!m_active)
            error = ErrorText::SqlReason(begin.lastError());
    } else {
        m_active = db.transaction();
        if (!m_active)
            error = ErrorText::SqlReason(db.lastError());
    }
    if (!m_active)
        ADOHelper::ShowErrorReport(QStringLiteral("ExecSql"), QStringLiteral("QSqlError(TransactionError)"),
                                   error);
}

DbTransaction::~DbTransaction()
{
    if (m_active)
        ADOHelper::Connection().rollback();
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    QSqlDatabase db = ADOHelper::Connection();
    if (!db.commit()) {
        ADOHelper::ShowErrorReport(QStringLiteral("ExecSql"), QStringLiteral("QSqlError(TransactionError)"),
                                   ErrorText::SqlReason(db.lastError()));
        return false; // the destructor rolls back
    }
    m_active = false;
    return true;
}
