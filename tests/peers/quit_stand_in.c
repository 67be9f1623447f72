/* A stand-in Windows game that plays until it is ended, with a child Windows process of its own,
   as an emulator with a helper would have. Once both run it writes running.txt in its folder. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv)
{
    STARTUPINFOA startup;
    PROCESS_INFORMATION child;
    char line[MAX_PATH + 16];
    FILE* out;

    if (argc > 1 && strcmp(argv[1], "child") == 0) {
        Sleep(INFINITE);
        return 0;
    }
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    snprintf(line, sizeof line, "\"%s\" child", argv[0]);
    if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &child))
        return 1;
    out = fopen("running.tmp", "wb");
    if (!out)
        return 1;
    fprintf(out, "%lu\n", (unsigned long)child.dwProcessId);
    fclose(out);
    MoveFileA("running.tmp", "running.txt");
    Sleep(INFINITE);
    return 0;
}
