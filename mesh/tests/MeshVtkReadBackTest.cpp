// A saved VRML mesh read back by another program's reader: VTK's VRML
// importer, run by the system's own Python, must find the same points and
// triangles the mesh holds.
#include "MeshTestSupport.h"

#include "mesh/MeshModel.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using MeshVtkReadBack = MeshFolder;

// Prints the point count, a line per point, the cell count, then a line of point ids per cell, in
// the order the test reads them back. The cell array is flat, each cell a length followed by its
// ids: 3 0 2 4 prints as "0 2 4" and moves i on by 4. Only the first actor is looked at.
const char* const kReader = R"(import sys
from vtkmodules.vtkIOImport import vtkVRMLImporter
from vtkmodules.vtkRenderingCore import vtkRenderWindow
importer = vtkVRMLImporter()
importer.SetFileName(sys.argv[1])
window = vtkRenderWindow()
window.SetOffScreenRendering(1)
importer.SetRenderWindow(window)
importer.Update()
actors = importer.GetRenderer().GetActors()
actors.InitTraversal()
actor = actors.GetNextActor()
data = actor.GetMapper().GetInput()
points = data.GetPoints()
print(points.GetNumberOfPoints())
for i in range(points.GetNumberOfPoints()):
    print("%.4f %.4f %.4f" % points.GetPoint(i))
polys = data.GetPolys()
print(polys.GetNumberOfCells())
ids = polys.GetData()
i = 0
while i < ids.GetNumberOfValues():
    n = int(ids.GetValue(i))
    print(" ".join(str(int(ids.GetValue(i + 1 + k))) for k in range(n)))
    i += n + 1
)";

TEST_F(MeshVtkReadBack, VtkReadsTheSamePointsAndTriangles)
{
    const std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python))
        GTEST_SKIP() << "no system Python";
    QProcess probe;
    probe.start(QString::fromStdString(python), {"-c", "import vtkmodules.vtkIOImport"});
    // A probe that cannot start, times out or fails to import skips the test, so a machine without
    // VTK does not report a failure.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        GTEST_SKIP() << "the system Python has no VTK (python3-vtk9)";

    // An octahedron with one corner pulled out, so no two points coincide
    // after rounding to four decimals.
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 1.25 0 0\nv -1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1.5\nv 0 0.1 -1\n"
                              "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\nf 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n",
                              false));
    const std::string path = folder + "/octahedron.wrl";
    ASSERT_TRUE(mesh.save(path));
    writeFile(folder + "/reader.py", kReader);

    QProcess reader;
    reader.start(QString::fromStdString(python),
                 {QString::fromStdString(folder + "/reader.py"), QString::fromStdString(path)});
    ASSERT_TRUE(reader.waitForFinished(120000));
    // An uncaught Python error ends the script with a nonzero code, and its traceback becomes the
    // failure message.
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    std::istringstream out(reader.readAllStandardOutput().toStdString());

    const std::vector<Vector> points = mesh.vertices();
    const std::vector<std::array<int, 3>> triangles = mesh.triangles();
    std::size_t n = 0;
    out >> n;
    // A wrong count has to stop the test here, since the loop would then take numbers from the
    // wrong lines. With no output n stays 0 and fails as well.
    ASSERT_EQ(n, points.size());
    for (const Vector& p : points) {
        double x, y, z;
        out >> x >> y >> z;
        // Printing four decimals can shift a value by 0.00005, which the tolerance of 0.0001
        // leaves room for.
        EXPECT_NEAR(x, p.x, 1e-4);
        EXPECT_NEAR(y, p.y, 1e-4);
        EXPECT_NEAR(z, p.z, 1e-4);
    }
    std::size_t cells = 0;
    out >> cells;
    ASSERT_EQ(cells, triangles.size());
    for (const auto& t : triangles) {
        int a, b, c;
        out >> a >> b >> c;
        // Corner order counts too: 0 2 4 read back as 2 4 0 is the same triangle but fails.
        EXPECT_EQ(a, t[0]);
        EXPECT_EQ(b, t[1]);
        EXPECT_EQ(c, t[2]);
    }
}

}  // namespace
