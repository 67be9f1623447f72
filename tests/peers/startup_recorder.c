/* A stand-in Windows emulator: writes what it was started with to startup.txt in its current
   folder, one item a line: the command line, the folder and the show state. It ends with exit
   status 7, which must come back through Wine to the launcher. */
#include <stdio.h>
#include <windows.h>

int main(void)
{
    STARTUPINFOA info;
    char folder[MAX_PATH];
    FILE* out;

    GetStartupInfoA(&info);
    GetCurrentDirectoryA(sizeof folder, folder);
    out = fopen("startup.tmp", "wb");
    if (!out)
        return 1;
    fprintf(out, "%s\n%s\n%d\n", GetCommandLineA(), folder,
            (info.dwFlags & STARTF_USESHOWWINDOW) ? info.wShowWindow : -1);
    fclose(out);
    MoveFileA("startup.tmp", "startup.txt");
    return 7;
}
