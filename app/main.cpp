// Program entry of the linkage program.
#include "app/program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
