#pragma once

// kaipiaobao backup [--to DIR]
// kaipiaobao restore FILE
//
// For scheduled backups and for technicians at a terminal, without a window
// and without logging in; both respect the claims on the store (StoreLock).
// backup makes one backup as the 备份 button does, into the backup folder of
// the settings or into DIR, and prints its path. restore does what the
// restore window does, with every check: the current store is backed up
// first and kept as Data.mdb.before-restore; on any refusal the store stays
// as it was, byte for byte. Exit status 0 on success; on failure one line on
// stderr, in Chinese, and:
//   2 wrong arguments, 3 the store is in use (or cannot be read),
//   4 the backup or the restore failed.
namespace MaintenanceCommand {

// Makes its own application object; returns the exit status.
int Run(int argc, char** argv);

} // namespace MaintenanceCommand
