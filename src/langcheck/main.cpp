// tarvenor-langcheck FILE.dat...: checks language files as the launcher will read and show
// them. Exit status 0 when clean, 1 when there are findings, 2 when a file cannot be read.
#include "langcheck/caption_fit.h"
#include "langcheck/language_lint.h"
#include "ui/look.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Larger files are refused with exit status 2 before any of their bytes are read.
constexpr std::uintmax_t kMaxBytes = 64 * 1024 * 1024; // the launcher reads no larger file

// Returns false with failure set to a reason when the path cannot be statted, is not a regular
// file, is over kMaxBytes or fails to read.
bool readFile(const std::string& name, std::string& bytes, std::string& failure)
{
    std::error_code ec;
    const auto status = std::filesystem::status(name, ec);
    if (ec) {
        failure = ec.message();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        failure = "not a regular file";
        return false;
    }
    // On error, file_size returns the largest uintmax_t, which also passes the comparison; ec then
    // supplies the system message.
    if (std::filesystem::file_size(name, ec) > kMaxBytes || ec) {
        failure = ec ? ec.message() : "larger than 64 MB";
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // Only a stream failure that is not the end of the file counts as a read failure.
    if (!in && !in.eof()) {
        failure = "cannot be read";
        return false;
    }
    bytes = content.str();
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvenor-langcheck FILE.dat...\n");
        return 2;
    }
    // Fonts are measured off screen: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication sees only the program name, so file arguments are never taken as Qt options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // Applied once here; checkCaptionFit applies the same defaults again for each file.
    tarvenor::ui::applyDesignDefaults();

    int status = 0;
    // status becomes 1 on the first finding that is not a note, and 2 on an unreadable file. A
    // later file never lowers it, and warnings never lower a 2.
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        std::string bytes;
        std::string failure;
        if (!readFile(name, bytes, failure)) {
            std::printf("%s: error: file: %s\n", name.c_str(), failure.c_str());
            status = 2;
            continue;
        }
        std::vector<tarvenor::langcheck::Finding> findings =
            tarvenor::langcheck::lintLanguageFile(bytes);
        // Lint findings come first, then the caption-width warnings, all under the same file name.
        for (tarvenor::langcheck::Finding& fit : tarvenor::langcheck::checkCaptionFit(bytes))
            findings.push_back(std::move(fit));
        for (const tarvenor::langcheck::Finding& finding : findings) {
            std::printf("%s\n", tarvenor::langcheck::formatFinding(name, finding).c_str());
            if (finding.severity != tarvenor::langcheck::Severity::Note && status == 0)
                status = 1;
        }
    }
    return status;
}
