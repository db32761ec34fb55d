// Opening a model file in a model window on the workspace.
#include "PyxCommandObject.h"
#include "PyxInterface.h"
#include "VxWorkSpace.h"

#include <RunLog.h>

#include <modeller/model/SatFileReader.h>
#include <modeller/shell/GlobalVariables.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include <QPointer>

#include <iostream>
#include <memory>

namespace {

// The name after the last backslash.
std::string fileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int PyxCommandObject::openModel(const std::string& path)
{
    if (path.empty())
        return 0;
    // Suite paths: the same file by either separator.
    std::string name = path;
    for (char& c : name)
        if (c == '/')
            c = '\\';
    Node<ContainerModel>* node = models.head;
    for (int i = 0; i < models.count && node; ++i, node = node->nextNode()) {
        const std::string open = node->element->fileName;
        std::cout << "openName: " << open << std::endl;
        std::cout << "fileName: " << name << std::endl;
        if (open == name) {
            messageCallback("This model is already open in this copy of Plastor", 0);
            return 0;
        }
    }
    SatFileReader reader;
    const int status = reader.read(name.c_str(), false);
    if (status != SatRead) {
        messageCallback(satReadStatusText(status), 0);
        return 0;
    }
    VxWorkSpace* workspace = mainWindow ? mainWindow->getWorkspace() : nullptr;
    auto window = std::make_unique<threeDrawMulti_c>(!reader.getHasViewpoints());
    // As many undo steps as the options say.
    if (options_) window->setHistoryLevel(options_->defaultHistorySize);
    window->loadModel(reader);
    window->setModified(false);
    auto* model = new ContainerModel(name);
    auto* frame = new ThreeDrawFrame(workspace ? workspace->background() : nullptr, std::move(window),
                                     fileNamePart(name));
    model->modelWindow = frame;
    models.addTail(model);
    openModelAnnotations(frame->getWindow(), name);
    // Closing the window closes the model: its entry goes with it.
    QObject::connect(frame, &QObject::destroyed, [this, model] {
        model->modelWindow = nullptr;
        if (models.removeElement(model))
            delete model;
    });
    if (frame->getFrame()) {
        moveIntoWorkspaceView(frame->getFrame());
        frame->getFrame()->raise();
    }
    runLog << "openModel ==> " << name << std::endl;
    return 1;
}
