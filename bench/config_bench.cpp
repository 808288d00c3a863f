// config.xml with many accounts: loading happens on the window's thread at
// start, saving on it after every settings or login dialog and on the
// workers after every friend visit, so both must stay linear in the number
// of accounts.
//
// The file loaded holds one short `user` element per account, as a file
// written by hand or by an older version would: 16,000 of them stay under
// the size ceiling. Saving writes every option of every account, which from
// about 2,000 accounts on outgrows the ceiling: the save then stops short of
// the disk, after all the work of building the text.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "services/game_config.h"
#include "tests/support/temp_dir.h"

namespace {

void WriteAccounts(const std::filesystem::path& file, std::int64_t accounts) {
    std::ofstream out(file);
    out << "<config>\n\t<default id=\"100000000\"/>\n\t<users>\n";
    for (std::int64_t i = 0; i < accounts; ++i)
        out << "\t\t<user id=\"" << 100000000 + i << "\" minHp=\"9\"/>\n";
    out << "\t</users>\n</config>\n";
}

void BM_LoadConfig(benchmark::State& state) {
    TempDir dir;
    WriteAccounts(dir / "config.xml", state.range(0));
    for (auto _ : state) {
        CGameConfig config(dir / "config.xml", dir / "user");
        config.Load();
        if (config.GetUsers().size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError(config.LastProblem().c_str());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadConfig)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_SaveConfig(benchmark::State& state) {
    TempDir dir;
    WriteAccounts(dir / "config.xml", state.range(0));
    CGameConfig config(dir / "config.xml", dir / "user");
    config.Load();
    for (auto _ : state) benchmark::DoNotOptimize(config.Save());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveConfig)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
