#pragma once

// kaipiaobao print --receipt NO [--template NAME | --template-file FILE] --pdf OUT.pdf
//
// Prints one stored receipt to PDF through the same job as the main window,
// without a window and without logging in. --template takes a name as the
// main window's template box lists it, never a path; --template-file takes
// a file. Exit status 0 on success; on failure one Chinese line on stderr and:
//   2 wrong arguments, 3 the store cannot be read (or a restore has it),
//   4 no usable template, 5 the PDF cannot be written, 6 no receipt of that
//   number (the PDF then holds what does not depend on the receipt).
// The engine's warnings go to stderr as well.
namespace PrintCommand {

// Makes its own application object; returns the exit status.
int Run(int argc, char** argv);

} // namespace PrintCommand
