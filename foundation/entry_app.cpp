// entry_app.cpp - the process entry of grimedit.
int main() { return 0; }
