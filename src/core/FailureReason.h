#pragma once

#include <QString>

// Why work on a file or a store failed, in words a shop user reads. The
// system and SQLite speak English ("No space left on device", "database disk
// image is malformed"); the user gets a Chinese reason first, and the
// original text only as a detail line after it.
namespace FailureReason {

enum class Source
{
    System, // an errno value
    Sqlite, // an SQLite result code, primary or extended
};

// The Chinese reason for a code of the system or of SQLite.
QString Chinese(Source source, int code);

// The reason, then the original text as a detail line when there is one.
QString WithDetail(const QString& reason, const QString& original);
// The Chinese reason for the code with the original text as its detail line.
QString Explain(Source source, int code, const QString& original);
// The same for an errno value, with what the system says for it.
QString ForErrno(int code);

} // namespace FailureReason
