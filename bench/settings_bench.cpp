// Reads and writes of the settings file at sizes from a real one to the 64 MB limit.
// build/bench/settings_bench (the files are made beside the benchmark, on the real disk)
#include "platform/saves/profile_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

using namespace tarvenor;

namespace {

// Fills the file with copies of one line until another would leave under 40 bytes of room, then
// ends with [Video] hws=0, so the probed key is the last entry. For 1 KB of short lines: the
// 40-byte header plus 34 lines of 27 bytes gives 958, the 16-byte tail gives 974.
std::filesystem::path benchFile(const std::string& name, std::size_t bytes, bool blankLines)
{
    const auto dir = std::filesystem::current_path() / "settings-bench-files";
    std::filesystem::create_directories(dir);
    const auto file = dir / name;
    std::string content = "[General]\r\nlanguage=english.dat\r\n[Pad]\r\n";
    const std::string line = blankLines ? "\r\n" : "key=value of a short line\r\n";
    // One reservation covers every append, so the 64 MB case does not regrow the string.
    content.reserve(bytes + line.size());
    while (content.size() + line.size() + 40 < bytes)
        content += line;
    content += "[Video]\r\nhws=0\r\n";
    // Binary mode keeps every \r\n as two bytes, and trunc replaces whatever an earlier benchmark
    // left under the same name.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    return file;
}

constexpr std::size_t kKB = 1024;
constexpr std::size_t kMB = 1024 * kKB;

void BM_Read(benchmark::State& state, std::size_t bytes, bool blankLines)
{
    // read.cfg is shared with BM_ReadSaved, but each benchmark rewrites it at its own size before
    // timing.
    const auto file = benchFile("read.cfg", bytes, blankLines);
    for (auto _ : state)
        benchmark::DoNotOptimize(readProfileString(file, "Video", "hws"));
}

void BM_ReadSaved(benchmark::State& state, std::size_t bytes, bool blankLines)
{
    const auto file = benchFile("read.cfg", bytes, blankLines);
    for (auto _ : state)
        benchmark::DoNotOptimize(readSavedProfileString(file, "Video", "hws"));
}

void BM_WriteChanged(benchmark::State& state, std::size_t bytes, bool blankLines)
{
    const auto file = benchFile("write.cfg", bytes, blankLines);
    int i = 0;
    // The first iteration writes "1" over the stored 0, and the value then alternates, so every
    // timed save changes the file.
    for (auto _ : state)
        benchmark::DoNotOptimize(writeProfileString(file, "Video", "hws", (++i % 2) ? "1" : "0"));
}

// A hard link makes every changed save go in place, through the journal.
void BM_WriteChangedInPlace(benchmark::State& state, std::size_t bytes, bool blankLines)
{
    const auto file = benchFile("linked.cfg", bytes, blankLines);
    const auto twin = file.parent_path() / "linked-twin.cfg";
    // create_hard_link throws if the twin already exists, which it does after an earlier run, so
    // it is removed first.
    std::filesystem::remove(twin);
    std::filesystem::create_hard_link(file, twin);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(writeProfileString(file, "Video", "hws", (++i % 2) ? "1" : "0"));
}

void BM_WriteUnchanged(benchmark::State& state, std::size_t bytes, bool blankLines)
{
    const auto file = benchFile("same.cfg", bytes, blankLines);
    // The file already holds hws=0, so every iteration stores a value equal to the one there.
    for (auto _ : state)
        benchmark::DoNotOptimize(writeProfileString(file, "Video", "hws", "0"));
}

} // namespace

BENCHMARK_CAPTURE(BM_Read, 1KB, kKB, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Read, 1MB, kMB, false)->Unit(benchmark::kMillisecond);
// One kilobyte short of 64 MB keeps the largest file just below that size.
BENCHMARK_CAPTURE(BM_Read, 64MB_short_lines, 64 * kMB - kKB, false)->Unit(benchmark::kMillisecond);
// Blank lines of two bytes each give about four million lines, a count far beyond the short-line
// files of the same size.
BENCHMARK_CAPTURE(BM_Read, 8MB_blank_lines, 8 * kMB, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSaved, 1KB, kKB, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteUnchanged, 1KB, kKB, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteChanged, 1KB, kKB, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteChanged, 1MB, kMB, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteChangedInPlace, 1KB, kKB, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteChangedInPlace, 1MB, kMB, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteChanged, 64MB_short_lines, 64 * kMB - kKB, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteChanged, 8MB_blank_lines, 8 * kMB, true)->Unit(benchmark::kMillisecond);

// Supplies main, which runs the benchmarks registered above.
BENCHMARK_MAIN();
