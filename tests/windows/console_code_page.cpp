// Prints the output code page of the console it runs in, for the check that
// zivirozo.exe leaves the console's code page as it found it.
#include <windows.h>

#include <cstdio>

int main() {
    std::printf("output code page %u\n", GetConsoleOutputCP());
    return 0;
}
