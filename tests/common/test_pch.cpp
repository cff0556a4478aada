// The donor of the test programs' precompiled header: a program of its
// own that is compiled with their flags (see tests/CMakeLists.txt).
int main() { return 0; }
