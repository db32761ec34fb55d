#include "PtxBatch.h"

#include "scanprocessor/ProcessorSeams.h"
#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/StartUp.h"

#include "core/NativePath.h"

#include <QLineEdit>
#include <QTimer>

namespace ptxbatch {

struct Batch::Window {
    std::unique_ptr<ScanProcesserWidget> widget;
    std::unique_ptr<ScanProcesser> processer;
    QTimer answerer;
};

Batch::Batch(const std::vector<std::string>& files, const std::string& out, int workers)
    : window(std::make_unique<Window>())
{
    installProcessorSeams();
    window->widget.reset(createProcessorWindow(false, ""));
    window->processer.reset(window->widget->scanProcesser());
    ScanProcesserWidget::batchWorkerLimit = workers;
    // Every few milliseconds, not on every turn of the event loop: a timer
    // of no interval would keep the window's thread spinning through the
    // batch, taking a core from the conversions it measures.
    window->answerer.setInterval(5);
    QObject::connect(&window->answerer, &QTimer::timeout, &answerBoxes);
    window->answerer.start();
    std::vector<ScanProperties> list;
    for (const std::string& f : files)
        list.emplace_back(suitePath(f));
    window->widget->analyseScans(list);
    window->widget->lineDest->setText(QString::fromStdString(suitePath(out)));
}

Batch::~Batch()
{
    window->answerer.stop();
    window->processer.reset();
    window->widget.reset();
}

void Batch::process() { window->widget->processButton(); }

}  // namespace ptxbatch
