// The entry point of Kestovar.exe. MinGW's start-up code calls main for a GUI program as
// well, so the program needs no WinMain and no Windows header here.
#include "app/kestovar_program.h"

int main() { return KestovarMain(); }
