// A mesh model drawn into the current legacy GL context through display
// lists compiled on first use and kept until the model is cleared.

#include "mesh/MeshModel.h"

#include <GL/gl.h>

namespace {

// Stored in releaseList_ whenever a list is made; the context owning the list must be current when
// this runs.
void deleteDisplayList(int list) { glDeleteLists(static_cast<GLuint>(list), 1); }

}  // namespace

void MeshModel::drawTextured(int mode)
{
    if (mode != 0)
        return;
    // A negative id means not compiled yet. Positions and colours are fixed into the list, so
    // later changes to the triangles do not show in it.
    if (texturedList_ < 0) {
        texturedList_ = static_cast<int>(glGenLists(1));
        releaseList_ = deleteDisplayList;
        glNewList(static_cast<GLuint>(texturedList_), GL_COMPILE);
        // Recorded inside the list, so every call of it restores the caller's texture switch, line
        // width and colour.
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
        glEnable(GL_TEXTURE_2D);
        glLineWidth(2.0f);
        // Triangles count from 1; slot 0 is not drawn.
        for (std::size_t i = 1; i < triangles_.size(); ++i) {
            const MeshTriangle& t = triangles_[i];
            if (!t.inUse)
                continue;
            glColor3f(1.0f, 1.0f, 1.0f);
            glBegin(GL_LINE_LOOP);
            for (std::int32_t c : t.corners) {
                const DeciVertex& v = vertices_[static_cast<std::size_t>(c)];
                glVertex3f(v.position.x, v.position.y, v.position.z);
            }
            glEnd();
            float rgb[3];
            triangleColour(t, rgb);
            glColor3fv(rgb);
            glBegin(GL_TRIANGLES);
            glNormal3f(t.normal.x, t.normal.y, t.normal.z);
            for (std::int32_t c : t.corners) {
                const DeciVertex& v = vertices_[static_cast<std::size_t>(c)];
                glTexCoord2f(v.s, v.t);
                glVertex3f(v.position.x, v.position.y, v.position.z);
            }
            glEnd();
        }
        glPopAttrib();
        glEndList();
    }
    // The offset stays outside the list, so moving the model needs no recompiling. It goes onto
    // the current matrix stack, so the modelview matrix should be selected.
    glPushMatrix();
    glTranslatef(offset_.x, offset_.y, offset_.z);
    glCallList(static_cast<GLuint>(texturedList_));
    glPopMatrix();
}

void MeshModel::drawList(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    // A reference, so the new id lands in the model's own field and the next call reuses the list.
    int& list = mode == 0 ? flatList_ : pickList_;
    if (list < 0) {
        list = static_cast<int>(glGenLists(1));
        releaseList_ = deleteDisplayList;
        glNewList(static_cast<GLuint>(list), GL_COMPILE);
        // Flat mode records no colour, so the list takes the caller's current one at each call.
        glPushAttrib(GL_LINE_BIT);
        glLineWidth(2.0f);
        std::uint32_t counter = 0;
        // Packs the counter into the colour, low byte in red: 1000 becomes red 232, green 3, blue
        // 0. Alpha tells edges (0) from faces (255).
        auto pickColour = [&counter](GLubyte alpha) {
            glColor4ub(static_cast<GLubyte>(counter & 255u), static_cast<GLubyte>((counter >> 8) & 255u),
                       static_cast<GLubyte>((counter >> 16) & 255u), alpha);
            ++counter;
        };
        for (std::size_t i = 1; i < triangles_.size(); ++i) {
            const MeshTriangle& t = triangles_[i];
            if (!t.inUse)
                continue;
            const FloatVector* p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = &vertices_[static_cast<std::size_t>(t.corners[k])].position;
            if (mode == 0) {
                glBegin(GL_LINE_LOOP);
                for (const FloatVector* q : p)
                    glVertex3f(q->x, q->y, q->z);
                glEnd();
            } else {
                // Each triangle in use takes four numbers, its three edges and then its face, so
                // the second one drawn has edges 4 to 6 and face 7. Unused slots take none, so a
                // number divided by 4 counts drawn triangles, not slots.
                for (int k = 0; k < 3; ++k) {
                    pickColour(0);
                    glBegin(GL_LINES);
                    glVertex3f(p[k]->x, p[k]->y, p[k]->z);
                    glVertex3f(p[(k + 1) % 3]->x, p[(k + 1) % 3]->y, p[(k + 1) % 3]->z);
                    glEnd();
                }
                pickColour(255);
            }
            glBegin(GL_TRIANGLES);
            glNormal3f(t.normal.x, t.normal.y, t.normal.z);
            for (const FloatVector* q : p)
                glVertex3f(q->x, q->y, q->z);
            glEnd();
        }
        glPopAttrib();
        glEndList();
    }
    glPushMatrix();
    glTranslatef(offset_.x, offset_.y, offset_.z);
    glCallList(static_cast<GLuint>(list));
    glPopMatrix();
}
