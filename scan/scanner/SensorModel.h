#pragma once

#include "core/Vector.h"

#include <cstdint>

// The scanner's beam-and-mirror model: a beam leaves the emitter, meets the
// 45-degree mirror that turns in elevation and turns with the head in
// azimuth. Lengths in metres, angles in radians.
class SensorModel {
public:
    SensorModel();
    // A copy holds the normal only once the original's is published.
    SensorModel(const SensorModel& other);
    SensorModel& operator=(const SensorModel& other);
    virtual ~SensorModel();
    virtual void setAxis(const Vector& v);
    virtual void setStartAngle(double) {}
    virtual void setGeometryValue(double) {}
    virtual void setSensorValue(double value) { sensorValue = value; }

    // With no reader of the model at the time.
    void reset();
    bool ensurePrepared(double ignored);
    // Whether a read has prepared the model or is preparing it.
    bool isPrepared() const;
    // Writes nothing of the model: a scan's points are read on several
    // threads at once.
    Vector beamPoint(double azimuthCount, double elevationCount, double elevationDegrees, double range) const;
    static Vector rotateByVector(const Vector& v, const Vector& r);

    double cotanCorrection = 0.0;
    Vector beamAxis{-1.0, 0.0, 0.0};
    Vector emitterPosition{0.16, 0.0, 0.43};
    Vector mirrorCentre{0.0, 0.0, 0.43};
    double mirrorAngle;
    double azimuthEncoderGain = 0.0;
    double azimuthEncoderPhase = 0.0;
    double elevationEncoderGain = 0.0;
    double elevationEncoderPhase = 0.0;
    double sensorValue = 0.0;

protected:
    // Sets the normal without publishing it: for a scan's set-up, with no
    // reader of the model at the time.
    int prepare();

private:
    Vector restingMirrorNormal() const;
    uint8_t publishedFlag() const;

    Vector mirrorNormal;
    // 0 not prepared, 2 being prepared, 1 `mirrorNormal` published; read
    // and set atomically (ensurePrepared).
    uint8_t prepared = 0;
};
