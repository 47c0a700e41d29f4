// The program's entry: the command line read, then the shell's entry
// (app/program_shell.h) runs the program and gives its exit status.
#include "app/program_shell.h"

int main(int argc, char** argv) { return AppWinMain(ParseProgramArguments(argc, argv)); }
