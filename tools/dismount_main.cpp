// dismount_main.cpp - the dismount program's entry.
#include <cstdio>

#include "tools/dismount.h"

int main(int argc, char** argv) { return runDismount(argc, argv, stdout); }
