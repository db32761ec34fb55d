#pragma once

// The header values a level compensator reads from a scan: its levelling
// readings and sensor constants, by parameter code. The scan image supplies
// them (the scan library sits above this module).
class LevelReadingSource {
public:
    virtual ~LevelReadingSource() = default;
    virtual double getHeaderDouble(int code, double defaultValue) const = 0;
    virtual bool findParameter(int code) const = 0;
};

// Turns the three sets of three levelling angles of a scan header into the
// scanner's vertical axis (levelVector) and a levelling rotation.
class LevelCompensator {
public:
    double levelTransform[16];
    double spare[6];
    double levelVector[3];
    double readings[9];  // a1, a2, a3, b1, b2, b3, c1, c2, c3

    LevelCompensator();
    virtual ~LevelCompensator() = default;

    // Mode 0, 1 or 2. False for a null image, when both third angles are 0,
    // or for another mode. The rotation acts about the origin; the height is
    // accepted for the callers' sake (a translation by it and back cancels).
    bool compute(const LevelReadingSource* image, double height, int mode);
};

// Zeroes the readings and the six spare doubles with the level vector.
void clearLevelReadings(LevelCompensator& object);

// Rz(c) Ry(b) Rx(a), row-major; nothing when out is null.
void eulerMatrix(double a, double b, double c, double* out);

// Eigen decomposition of the symmetric matrix held in the diagonal and upper
// triangle of a 4 x 4 row-major array (n <= 4, else -1); eigenvalues on the
// diagonal in decreasing order, eigenvector i in row i of vectors.
int symmetricJacobi(double* matrix, double* vectors, int n, bool wantVectors);
