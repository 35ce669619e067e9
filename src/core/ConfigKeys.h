#pragma once

#include <QString>

// The one table of settings keys of section "Main" in Config.ini, with their
// forms and the defaults their readers use. Windows read and write through
// IniHelper::Read/Write with these keys, never with loose strings.
namespace ConfigKeys {

struct TextKey
{
    const char* name;
    const char* defaultValue;               // UTF-8
    QString (*computedDefault)() = nullptr; // when the default depends on the machine
};
struct IntKey
{
    const char* name;
    int defaultValue;
};
struct BoolKey
{
    const char* name;
    bool defaultValue;
};

// Which store holds the data: "access" the local file Data/Data.mdb (one
// desk), "postgresql" a database on a PostgreSQL server that several desks
// share, as the section [postgresql] describes.
inline constexpr TextKey DatabaseKind{"DatabaseKind", "access"};
inline constexpr IntKey WindowState{"WindowState", 0};
inline constexpr IntKey ReceiptListFilter{"ReceiptListFilter", 0};
inline constexpr IntKey ReceiptTemplateIndex{"ReceiptTemplateIndex", 0};
// "<home>/青川开票宝（备份目录）": the backup folder's name under the home
// folder, as there is no drive D: here.
QString DefaultBackupFolder();
inline constexpr TextKey DatabaseBackupPath{"DatabaseBackupPath", "", &DefaultBackupFolder};
// Which automatic backups (those of the main window's close) stay: the newest
// few, the newest of each of the last days and of each of the last months.
inline constexpr IntKey AutoBackupKeepNewest{"AutoBackupKeepNewest", 10};
inline constexpr IntKey AutoBackupKeepDays{"AutoBackupKeepDays", 30};
inline constexpr IntKey AutoBackupKeepMonths{"AutoBackupKeepMonths", 12};
// The last automatic backup that failed, told at the next start: when
// ("yyyy-MM-dd HH:mm:ss") and why. Empty once told.
inline constexpr TextKey AutoBackupFailedAt{"AutoBackupFailedAt", ""};
inline constexpr TextKey AutoBackupFailure{"AutoBackupFailure", ""};
// "timer" when that backup was a scheduled one (kaipiaobao backup --scheduled),
// empty when it was the close's.
inline constexpr TextKey AutoBackupFailedBy{"AutoBackupFailedBy", ""};
inline constexpr TextKey Skin{"Skin", "Notes Sport"};
inline constexpr BoolKey ActiveSkin{"ActiveSkin", true};
inline constexpr TextKey ReceiptNOPreCustom{"ReceiptNOPreCustom", ""};
// Boolean written as text "-1"/"0"; empty when absent.
inline constexpr TextKey ReceiptNOPreDate{"ReceiptNOPreDate", ""};
inline constexpr TextKey ReceiptNOBeginNum{"ReceiptNOBeginNum", ""};
inline constexpr IntKey PrintCopies{"PrintCopies", 1};
inline constexpr TextKey PrintCopiesText{"PrintCopies", "1"}; // as the print-settings window reads it
inline constexpr BoolKey isPortrait{"isPortrait", true};
inline constexpr BoolKey isLian2{"isLian2", false};
inline constexpr BoolKey isLian3{"isLian3", false};
// The print job's defaults carry a blank after the circled digit, the
// print-settings window's do not; each reader uses its own.
inline constexpr TextKey Lian1{"Lian1", "① 存根联"};
inline constexpr TextKey Lian2{"Lian2", "② 客户联"};
inline constexpr TextKey Lian3{"Lian3", "③ 财务联"};
inline constexpr TextKey Lian1Setting{"Lian1", "①存根联"};
inline constexpr TextKey Lian2Setting{"Lian2", "②客户联"};
inline constexpr TextKey Lian3Setting{"Lian3", "③财务联"};
// Printer calibration, millimetres as text ("1.5", "-0.5"); printing only.
inline constexpr TextKey PrintOffsetX{"PrintOffsetX", "0"};
inline constexpr TextKey PrintOffsetY{"PrintOffsetY", "0"};
inline constexpr IntKey StatShowStyle{"StatShowStyle", 0};
inline constexpr BoolKey StatReceiptDate{"StatReceiptDate", true};
inline constexpr BoolKey StatReceiptNO{"StatReceiptNO", true};
inline constexpr BoolKey StatPayUnit{"StatPayUnit", true};
inline constexpr BoolKey StatPayType{"StatPayType", true};
inline constexpr BoolKey StatAccount{"StatAccount", true};
inline constexpr BoolKey StatPayee{"StatPayee", true};
// Key of DecryptString for the passwords of the other connection kinds.
inline constexpr TextKey ConnPasswordKey{"ConnPasswordKey", "QingChuanKPB!"};

// Keys of the connection section of a database kind other than "access".
struct ConnectionKey
{
    const char* name;
    const char* defaultValue;
};
// Section [postgresql]: the server store of DatabaseKind=postgresql.
inline const QString SectionPostgreSQL = QStringLiteral("postgresql");
// A host name or address, "host:port", or the folder of the server's Unix
// socket ("/var/run/postgresql"); empty means the local socket.
inline constexpr ConnectionKey PgDataSource{"DataSource", ""};
inline constexpr ConnectionKey PgDatabase{"Database", ""};
// Empty means the name of the system's user.
inline constexpr ConnectionKey PgUserID{"UserID", ""};
// Hexadecimal pairs that DecryptString turns into the password with
// ConnPasswordKey ("kaipiaobao db password" writes them); empty leaves the
// password to the client library's own password file (~/.pgpass).
inline constexpr ConnectionKey PgPassword{"Password", ""};
// disable, allow, prefer, require, verify-ca or verify-full.
inline constexpr ConnectionKey PgSslMode{"SslMode", "prefer"};

inline const QString SectionMain = QStringLiteral("Main");
inline const QString ConfigFileName = QStringLiteral("Data\\Config.ini");

} // namespace ConfigKeys
