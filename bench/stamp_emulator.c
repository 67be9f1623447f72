/* A stand-in emulator for the Run benchmark: the first thing its main() does is write the
   monotonic clock, in nanoseconds, to "stamp" in its current folder. */
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(void)
{
    struct timespec now;
    char text[32];
    int fd;
    int length;

    clock_gettime(CLOCK_MONOTONIC, &now);
    length = snprintf(text, sizeof text, "%lld", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fd = open("stamp.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 1;
    if (write(fd, text, (size_t)length) != length)
        return 1;
    close(fd);
    return rename("stamp.tmp", "stamp") == 0 ? 0 : 1;
}
