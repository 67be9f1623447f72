// A file system that never answers: mounted on argv[1], it writes one line to standard output
// when it is first asked something, and then leaves that and every later request waiting until
// it is killed. What a stuck network share or a dying disk looks like to a program.
#define FUSE_USE_VERSION 31
#include <cstdio>
#include <fuse.h>
#include <unistd.h>

namespace {

[[noreturn]] void hang()
{
    static const char asked[] = "asked\n";
    [[maybe_unused]] const auto told = ::write(STDOUT_FILENO, asked, sizeof asked - 1);
    for (;;)
        pause();
}

int hungGetattr(const char*, struct stat*, fuse_file_info*)
{
    hang();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        fprintf(stderr, "usage: hung_mount MOUNTPOINT\n");
        return 2;
    }
    static const fuse_operations operations = [] {
        fuse_operations only{};
        only.getattr = hungGetattr;
        return only;
    }();
    // In the foreground, one request at a time.
    static char foreground[] = "-f";
    static char singleThreaded[] = "-s";
    char* fuseArgs[] = {argv[0], foreground, singleThreaded, argv[1], nullptr};
    return fuse_main(4, fuseArgs, &operations, nullptr);
}
