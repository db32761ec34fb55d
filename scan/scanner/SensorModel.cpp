#include "SensorModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

SensorModel::SensorModel() : mirrorAngle(-M_PI / 4) {}

SensorModel::SensorModel(const SensorModel& other) : mirrorAngle(other.mirrorAngle)
{
    *this = other;
}

SensorModel& SensorModel::operator=(const SensorModel& other)
{
    if (this == &other)
        return *this;
    cotanCorrection = other.cotanCorrection;
    beamAxis = other.beamAxis;
    emitterPosition = other.emitterPosition;
    mirrorCentre = other.mirrorCentre;
    mirrorAngle = other.mirrorAngle;
    azimuthEncoderGain = other.azimuthEncoderGain;
    azimuthEncoderPhase = other.azimuthEncoderPhase;
    elevationEncoderGain = other.elevationEncoderGain;
    elevationEncoderPhase = other.elevationEncoderPhase;
    sensorValue = other.sensorValue;
    // The normal is read only once published; a copy made while the
    // original is being prepared is prepared again on its own first read.
    const bool published = other.publishedFlag() == 1;
    mirrorNormal = published ? other.mirrorNormal : Vector();
    prepared = published ? 1 : 0;
    return *this;
}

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

Vector SensorModel::restingMirrorNormal() const
{
    return rotateByVector(Vector(0, 0, -1), Vector(0, mirrorAngle, 0));
}

int SensorModel::prepare()
{
    mirrorNormal = restingMirrorNormal();
    return 1;
}

uint8_t SensorModel::publishedFlag() const
{
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(prepared)).load(std::memory_order_acquire);
}

bool SensorModel::isPrepared() const
{
    return publishedFlag() != 0;
}

// A scan's points are read on several threads at once, and its first reads
// prepare the model. One of them claims the preparing (the flag at 2), the
// others go on without it; the normal is published with the flag at 1.
bool SensorModel::ensurePrepared(double)
{
    std::atomic_ref<uint8_t> flag(prepared);
    if (flag.load(std::memory_order_acquire) != 0)
        return false;
    uint8_t expected = 0;
    if (!flag.compare_exchange_strong(expected, 2, std::memory_order_acquire))
        return false;
    prepare();
    flag.store(1, std::memory_order_release);
    return true;
}

Vector SensorModel::beamPoint(double a, double b, double c, double d) const
{
    // Until the normal is published it is worked out here: this reading
    // writes nothing of the model, so any number of threads may read.
    const bool published = publishedFlag() == 1;
    const Vector normal = published ? mirrorNormal : restingMirrorNormal();
    const double az = 2 * M_PI * a / 36000.0 - azimuthEncoderGain * std::sin(2 * M_PI * (azimuthEncoderPhase + a / 36000.0));
    const double el = 2 * M_PI * (b + sensorValue * std::sin(2 * M_PI * b / 20000.0)) / 20000.0 + c * M_PI / 180.0 - elevationEncoderGain * std::sin(2 * az + elevationEncoderPhase);
    const Vector n = rotateByVector(normal, Vector(1, 0, 0) * el);
    const double denominator = n * beamAxis;
    const Vector hit = emitterPosition + beamAxis * (denominator != 0.0 ? ((mirrorCentre - emitterPosition) * n) / denominator : 0.0);
    const Vector m = -beamAxis;
    const double angle = 2 * std::acos(std::clamp(n * m, -1.0, 1.0));
    const Vector axis = unitVector(crossProduct(m, n));
    const Vector reflected = rotateByVector(m, axis * angle);
    const Vector dir = rotateByVector(reflected, Vector(0, 0, 1) * -az);
    return (mirrorCentre - hit) + dir * d;
}
