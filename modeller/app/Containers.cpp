#include "Containers.h"

#include <modeller/plans/DXFSingle.h>

ContainerModel::ContainerModel(std::string name) : fileName(std::move(name)) {}

ContainerModel::~ContainerModel()
{
    // The window's own close takes the entry out of its list; this is not that.
    if (QWidget* window = modelWindow.data()) {
        QObject::disconnect(window, &QObject::destroyed, nullptr, nullptr);
        delete window;
    }
}

ContainerS::ContainerS() : image(std::make_unique<WZCImage>()) {}

ContainerS::~ContainerS()
{
    twoDWindow = nullptr;
    delete pictureWindow.data();
    delete threeDWindow.data();
    delete planWindow.data();
    if (DXFSingle* plan = planSingle) {
        planSingle = nullptr;
        deleteDXFSingle(plan);
    }
    bubbleViewer = nullptr;
}

void ContainerS::setFileName(const std::string& name)
{
    fileName_ = name;
    const std::size_t slash = name.find_last_of("/\\");
    namePart_ = slash == std::string::npos ? name : name.substr(slash + 1);
}
