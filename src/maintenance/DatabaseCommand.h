#pragma once

// kaipiaobao db init
// kaipiaobao db copy --from FILE
// kaipiaobao db password
//
// For the technician who sets up the server store of several desks
// (DatabaseKind=postgresql, section [postgresql] of Config.ini), at a
// terminal, without a window and without logging in. init creates the
// program's tables, indexes and seed rows on an empty database; copy copies
// every row of a file store (a Data.mdb) into a server store that holds no
// receipts yet, in one transaction, and prints the rows and the sum of the
// totals on both sides; password reads a password from the standard input
// and prints the Password= line of the section. Exit status 0 on success;
// on failure one line on stderr, in Chinese, and:
//   2 wrong arguments, 3 the server cannot be used (not configured, not
//   reached), 4 refused or failed (nothing changed on the server).
namespace DatabaseCommand {

// Makes its own application object; returns the exit status.
int Run(int argc, char** argv);

} // namespace DatabaseCommand
