#pragma once

#include <QByteArray>
#include <QString>

// The SQL scripts the stores are made from, kept in the library's resources:
// "schema.sql" (the file store), "schema-postgresql.sql" (the server store)
// and "seed.sql" (the rows every new store starts with). Empty when missing.
QByteArray StoreSchemaScript(const QString& name);
