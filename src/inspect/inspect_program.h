#pragma once

namespace grt {

// The whole life of grtbook-inspect. grtbook-inspect [--cards] FILE...: shows what category files
// hold, before or after a conversion: a line for each file, or with --cards a line for each
// record. grtbook-inspect --compare OLD NEW: checks that NEW is exactly the conversion of OLD, or,
// when the first is converted and the second old, that the second is exactly its downgrade. It
// only reads: every file is opened read-only. Answers --help and --version, reports an error on
// standard error with the program's name and returns the exit status; alone in a console of its
// own (Windows' double-click) it waits for a key first.
int runInspector(int argc, char** argv);

}  // namespace grt
