#pragma once
// The window of a plain picture file (a plan photograph, an orthophoto): a
// 2D window in a magenta frame whose zoom choice follows the picture's size,
// and which can be attached to a plan of the model (the plan side installs
// the attaching; without it the commands say so).

#include "TwoDrawClass.h"

#include <string>

class Picture : public twoDrawClass_c {
public:
    Picture(QWidget* parent, const char* name, const std::string& fileName, void* pictureData = nullptr);
    ~Picture() override;

    bool isPicture() const override { return true; }
    bool isScanImage() const override { return false; }
    bool isPointGridImage() const override { return false; }
    int frameColourType() override { return 4; }
    void setUpZoomControl() override;
    QStringList zoomItems() const override;
    void zoomPicked(const QString& text) override;
    void activateWindow() override;
    void setUpMenus() override;
    // Attach to, relocate within and detach from the plan (the frame's menu
    // entries): 0 done, else the plan side's answer (1 without a plan side or
    // without an attached plan).
    int attachToPlan();
    int relocateWithinPlan();
    int detachFromPlan();
    void f1() override;
    void f2() override;
    void f3() override;
    // The model whose plan the picture is attached to (set by the plan side
    // when it attaches), shown in the title.
    void setPlanModelName(const std::string& name) { planModelName = name; }

    void* getPictureData() const { return pictureData; }
    void setPictureData(void* data) { pictureData = data; }
    // The largest magnification the picture allows: 0 for one too large to magnify.
    int largestMagnification() const { return magnification; }
    const std::string& getFullNameFile() const { return fileName; }

private:
    std::string fileName;
    std::string planModelName;
    void* pictureData = nullptr;
    int magnification = 0;
};

// The picture window last activated, or null.
Picture* getActivePicture();
// What the plan side does for a picture (attach 0, relocate 1, detach 2);
// null until plans are there.
using PicturePlanHook = int (*)(Picture* picture, int operation);
extern PicturePlanHook picturePlanHook;
