#pragma once

// What the start of the program does around the login, beside the windows.
namespace ProgramStart {

// Before the login: what crashed backups and restores left behind goes.
void BeforeLogin();

// Once a login has succeeded: the store a restore replaced is no longer
// needed, and a backup that failed when the program last closed is told.
void AfterLogin();

} // namespace ProgramStart
