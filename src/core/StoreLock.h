#pragma once

#include <QString>

// Who is using the local store file. Every running copy of the program, its
// print, backup and restore commands and the benchmark hold a shared claim on
// the lock file beside the store from their start to their end; putting
// another store in its place needs the claim alone (exclusive), and is refused
// while anybody else holds one. The claims are advisory locks of the system on
// an open file: they end with their holder however it ends, so a lock file
// left behind means nothing and is never removed.
//
// The claim belongs to the store file in the Data folder; with a server store
// (DatabaseKind=postgresql) there is no file to claim, and every claim is
// granted at once without touching one.
class StoreLock
{
public:
    enum class Mode
    {
        Shared,
        Exclusive,
    };
    enum class Result
    {
        Locked,
        InUse,       // another holder is in the way
        Unavailable, // the lock file cannot be opened or locked at all
    };

    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Takes the claim on the lock file of the store in use, or changes the
    // claim held to the mode in one step: a shared claim that cannot become
    // exclusive stays shared. Never waits. `why` gets a reason a user reads.
    Result lock(Mode mode, QString* why = nullptr);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    Mode mode() const { return m_mode; }

    // <Data>/Data.mdb.lock
    static QString LockFile();
    // The claim of this process, from its start to its end.
    static StoreLock& Process();

    // A lock of an open file description on a range of the open file
    // (F_RDLCK, F_WRLCK or F_UNLCK; length 0 to its end), without waiting.
    // Such locks belong to the open file rather than the process, so two in
    // one process meet as two programs would, and a lock changes from shared
    // to exclusive in one step or not at all.
    static bool LockRange(int fd, int type, qint64 start, qint64 length);

    static inline const QString InUseMessage =
        QStringLiteral("当前数据正被其他程序使用（另一个正在运行的青川开票宝，或它的打印、备份命令），"
                       "请先关闭它们再还原。");
    static inline const QString RestoringMessage = QStringLiteral("当前数据正在还原，请等还原结束后再试。");

    // Why a claim could not be taken at all (the lock file cannot be made or
    // locked): the reason, and that the data cannot be used without one.
    static QString UnclaimedMessage(const QString& reason);

private:
    Result refused(int code, Mode mode, QString* why);

    int m_fd = -1;
    Mode m_mode = Mode::Shared;
    QString m_file;
};
