#pragma once
// What a cloud registration run reads from and shows in the "Inter Cloud
// Registration" dialog: its three parameters, the running correction, the
// mean error and the error histogram, the progress of a run, its busy state
// and the pair of viewpoints it is bound to. No widgets: the dialog
// implements it, the run sees only this.

#include "GraphAxis.h"

class QPolygon;
class RotVkNode;

class CloudRegistrationPanel {
public:
    virtual ~CloudRegistrationPanel() = default;

    virtual double getThreshold() const = 0;
    virtual int getIterations() const = 0;
    virtual double getConvergence() const = 0;
    virtual void setThreshold(double value) = 0;
    virtual void setIterations(int value) = 0;
    virtual void setConvergence(double value) = 0;

    virtual void showTranslation(double x, double y, double z) = 0;
    virtual void showRotation(double x, double y, double z) = 0;
    virtual void showError(double value) = 0;
    virtual void showIterations(int value) = 0;
    virtual void drawHistogram(const QPolygon& points) = 0;
    virtual void setDistanceAxis(const GraphAxis& axis) = 0;
    virtual void setProgressMaximum(int steps) = 0;
    virtual void setProgressValue(int step) = 0;

    // Reject stays disabled while a run lasts and takes the asked state
    // when it ends.
    virtual void enableReject(bool on) = 0;
    // The busy state of a run: Reject, Esc and closing refused.
    virtual void setRegistering(bool on) = 0;

    bool registrationDone = false;
    RotVkNode* movingViewpoint = nullptr;     // not owned
    RotVkNode* referenceViewpoint = nullptr;  // not owned
};
