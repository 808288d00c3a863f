// Opening the login dialog with thousands of accounts in config.xml: it
// fills its sorted account box on the window's thread, which stays frozen
// meanwhile, so the opening must stay near linear in the number of
// accounts. Each iteration builds the dialog offscreen, shows it and runs
// the events that showing it posted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>

#include "bench/quiet_page.h"
#include "gui/login/login_dlg.h"
#include "services/game_config.h"
#include "tests/support/temp_dir.h"
#include "ui/list_controls.h"

namespace {

void BM_OpenLoginDialog(benchmark::State& state) {
    TempDir dir;
    CGameConfig config(dir / "config.xml", dir / "user");
    // Numbers of differing lengths, added in the configuration's order.
    for (std::int64_t i = 0; i < state.range(0); ++i) config.GetUser(std::to_string(10000 + i * 7));
    config.GetDefault()->id = "10000";
    SilentMessageBox boxes;
    const InstallationSettings settings;
    for (auto _ : state) {
        CLoginDlg dialog(nullptr, config, boxes, settings);
        dialog.Create();
        dialog.show();
        QCoreApplication::processEvents();
        if (dialog.Item<CComboBox>(CLoginDlg::kAccount)->GetCount() != state.range(0))
            state.SkipWithError("the account box lacks accounts");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenLoginDialog)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
