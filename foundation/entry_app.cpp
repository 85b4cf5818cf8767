// entry_app.cpp - the process entry of grimedit: everything happens in winMain. The program
// takes no command line.
#include "foundation/startup.h"

int main() {
    return winMain();
}
