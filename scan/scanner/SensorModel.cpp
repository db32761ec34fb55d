#include "SensorModel.h"

#include <algorithm>
#include <cmath>

SensorModel::SensorModel() : mirrorAngle(-M_PI / 4) {}

SensorModel::~SensorModel() = default;

void SensorModel::setAxis(const Vector& v)
{
    beamAxis = unitVector(v);
}

void SensorModel::reset()
{
    *this = SensorModel();
}

Vector SensorModel::rotateByVector(const Vector& v, const Vector& r)
{
    const double angle = vectorLength(r);
    if (angle < 1e-5)
        return v;
    const Vector k = r / angle;
    const double c = std::cos(angle), s = std::sin(angle);
    return v * c + crossProduct(k, v) * s + k * ((k * v) * (1.0 - c));
}

int SensorModel::prepare()
{
    mirrorNormal = rotateByVector(Vector(0, 0, -1), Vector(0, mirrorAngle, 0));
    return 1;
}

bool SensorModel::ensurePrepared(double)
{
    if (prepared)
        return false;
    prepare();
    prepared = 1;
    return true;
}

Vector SensorModel::beamPoint(double a, double b, double c, double d)
{
    if (!prepared)
        prepare();
    const double az = 2 * M_PI * a / 36000.0 - azimuthEncoderGain * std::sin(2 * M_PI * (azimuthEncoderPhase + a / 36000.0));
    const double el = 2 * M_PI * (b + sensorValue * std::sin(2 * M_PI * b / 20000.0)) / 20000.0 + c * M_PI / 180.0 - elevationEncoderGain * std::sin(2 * az + elevationEncoderPhase);
    elevationRotation = Vector(1, 0, 0) * el;
    const Vector n = rotateByVector(mirrorNormal, elevationRotation);
    const double denominator = n * beamAxis;
    const Vector hit = emitterPosition + beamAxis * (denominator != 0.0 ? ((mirrorCentre - emitterPosition) * n) / denominator : 0.0);
    const Vector m = -beamAxis;
    const double angle = 2 * std::acos(std::clamp(n * m, -1.0, 1.0));
    const Vector axis = unitVector(crossProduct(m, n));
    const Vector reflected = rotateByVector(m, axis * angle);
    elevationRotation = Vector(0, 0, 1) * -az;
    const Vector dir = rotateByVector(reflected, elevationRotation);
    return (mirrorCentre - hit) + dir * d;
}
