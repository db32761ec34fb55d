// A components-browser page with 10,000 target rows: fill it, select every
// row through the shared selection and paint it once, beside a plain
// QTreeWidget with the same rows in the same run.

#include <EntityListViewItem.h>
#include <GenericListView.h>
#include <ListViewIcons.h>

#include <QApplication>
#include <QPixmap>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Both benchmarks fill this many rows and report passes times rows as items, so their rates
// compare row for row.
constexpr int rowCount = 10000;

QApplication& application()
{
    // QApplication keeps references to argc and argv, so both must live as long as it does. The
    // application itself is never deleted.
    static int argc = 1;
    static char name[] = "browser_bench";
    static char* argv[] = {name, nullptr};
    // The platform is read when the application is constructed, so it is set before that; a value
    // already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const std::vector<std::string>& names()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> n;
        n.reserve(rowCount);
        for (int i = 0; i < rowCount; ++i)
            n.push_back("Target " + std::to_string(i));
        return n;
    }();
    return all;
}

void BM_BrowserPage(benchmark::State& state)
{
    application();
    createTrafficLightPixmaps();
    // The address of each int stands as a distinct entity for its row. The vector is sized once
    // and never grows, so those addresses hold through every pass.
    std::vector<int> entities(rowCount);
    for (auto _ : state) {
        GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "Scans");
        list.resize(300, 600);
        for (int i = 0; i < rowCount; ++i)
            new EntityListViewItem(&list, &entities[static_cast<std::size_t>(i)], false, names()[static_cast<std::size_t>(i)].c_str(),
                                   114, 0, true, true, false, false, false, 0);
        list.selectAll(true);
        // grab paints the widget into a pixmap without a window being shown.
        QPixmap picture = list.grab();
        benchmark::DoNotOptimize(picture);
        if (listSelectionCount() != rowCount)
            state.SkipWithError("not every row was selected");
        // The selection is shared beyond this list and the check above wants exactly rowCount, so
        // it is cleared before the next pass fills a new list.
        GenericListView::cancelSelections();
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_BrowserPage)->Unit(benchmark::kMillisecond);

void BM_PlainTreeWidget(benchmark::State& state)
{
    application();
    for (auto _ : state) {
        QTreeWidget list;
        list.resize(300, 600);
        // A tree by default holds one selected row at a time; selectAll needs this mode to take
        // them all.
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int i = 0; i < rowCount; ++i) {
            // The tree owns its items, so they are freed with it at the end of each pass, inside
            // the timing.
            auto* item = new QTreeWidgetItem(&list);
            item->setText(0, QString::fromStdString(names()[static_cast<std::size_t>(i)]));
        }
        list.selectAll();
        QPixmap picture = list.grab();
        benchmark::DoNotOptimize(picture);
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_PlainTreeWidget)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
