// What one selection in the game list costs: probe, decode and settings/language reads.
#include "core/catalogue/preview.h"
#include "core/settings/settings_file.h"
#include "core/settings/startup_settings.h"
#include "core/texts/language_file.h"
#include "gif_writer.h"
#include "platform_qt/picture_loader.h"
#include "temp_dir.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace tarvenor;

namespace {

// Wraps the QByteArray's bytes in a string_view of its exact size, so a GIF's embedded zero bytes
// are written too.
void writeBytes(const std::filesystem::path& file, const QByteArray& bytes)
{
    test::writeFile(file,
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void BM_ShowPreview384x224(benchmark::State& state)
{
    test::TempDir dir;
    // The snapshot is named after run.snapname, trailing blank included, so the timed selection
    // has a picture of its own. The pattern keeps every value in 0..127 and varies it across the
    // picture, e.g. x=1, y=1 gives 10.
    writeBytes(dir / "snaps" / "ssf2 .gif",
               test::makeGif(384, 224, [](int x, int y) { return (x * 3 + y * 7) % 128; }));
    Declarations run;
    run.snapname = "ssf2 ";
    for (auto _ : state) {
        // The probe decodes the whole picture and reports success only for a non-null result, so
        // each iteration includes a full GIF decode.
        const bool shown = ShowPreview(run, dir.path(), [](const std::filesystem::path& p) {
            return !loadPicture(QFile::decodeName(p.c_str())).isNull();
        });
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ShowPreview384x224)->Unit(benchmark::kMillisecond);

void BM_FallbackForMissingPreview(benchmark::State& state)
{
    test::TempDir dir;
    // Only the 404 card exists, and "mvc " has no snapshot, so this times the path that ends on
    // the card.
    writeBytes(dir / "snaps" / "404.gif",
               test::makeGif(200, 136, [](int x, int) { return x % 128; }));
    Declarations run;
    run.snapname = "mvc ";
    for (auto _ : state) {
        ShowPreview(run, dir.path(), [](const std::filesystem::path& p) {
            return !loadPicture(QFile::decodeName(p.c_str())).isNull();
        });
    }
}
BENCHMARK(BM_FallbackForMissingPreview)->Unit(benchmark::kMillisecond);

void BM_StartupReads(benchmark::State& state)
{
    test::TempDir dir;
    test::writeFile(dir / "tarvenor.cfg", "[General]\r\nlanguage=english.dat\r\nddraw=1\r\n"
                                          "[Resolution]\r\nres=640x400\r\n");
    test::writeFile(dir / "lang" / "english.dat", "[Main]\r\nabout=About\r\n");
    for (auto _ : state) {
        // Made inside the loop so every iteration reads the settings and language file into fresh
        // defaults rather than into values left from the last pass.
        Declarations run;
        setvar(SettingsFile(dir.path()), run);
        transferSettings(run);
        benchmark::DoNotOptimize(LanguageFiles(dir.path()).readCaptions(run.langfilename, nullptr));
    }
}
BENCHMARK(BM_StartupReads)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Created before any benchmark runs, because the picture loading and file-name decoding run
    // through Qt.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
