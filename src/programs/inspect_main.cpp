// grtbook-inspect [--cards] FILE... | --compare OLD NEW: shows what category files hold; it never
// writes.

#include "inspect/inspect_program.h"

int main(int argc, char** argv) { return grt::runInspector(argc, argv); }
