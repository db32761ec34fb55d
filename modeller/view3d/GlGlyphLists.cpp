// GL text for the 3D windows and the bubble views: one display list per
// glyph, made once per group of contexts that share display lists.
#include "GlGlyphLists.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

unsigned bubbleFontLists()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) return 0;
    // One set per group of contexts that share display lists.
    static std::map<QOpenGLContextGroup*, unsigned> bases;
    QOpenGLContextGroup* group = context->shareGroup();
    if (auto found = bases.find(group); found != bases.end()) return found->second;
    const GLuint base = glGenLists(256);
    if (base == 0) return 0;
    QFont font("Monospace", 9);
    font.setStyleHint(QFont::TypeWriter);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 0; code < 256; ++code) {
        const QChar ch = QChar(code);
        const int w = std::max(1, metrics.horizontalAdvance(ch));
        QImage glyph(w, h, QImage::Format_Grayscale8);
        glyph.fill(0);
        if (ch.isPrint()) {
            QPainter painter(&glyph);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(0, metrics.ascent(), QString(ch));
        }
        // glBitmap rows go bottom-up, one bit per pixel, rows padded to bytes.
        const int rowBytes = (w + 7) / 8;
        std::vector<GLubyte> bits(std::size_t(rowBytes * h), 0);
        for (int y = 0; y < h; ++y) {
            const uchar* line = glyph.constScanLine(h - 1 - y);
            for (int x = 0; x < w; ++x)
                if (line[x] > 96) bits[std::size_t(y * rowBytes + x / 8)] |= GLubyte(0x80 >> (x % 8));
        }
        glNewList(base + GLuint(code), GL_COMPILE);
        glBitmap(GLsizei(w), GLsizei(h), 0.0f, float(metrics.descent()), float(w), 0.0f, bits.data());
        glEndList();
    }
    bases[group] = base;
    return base;
}
