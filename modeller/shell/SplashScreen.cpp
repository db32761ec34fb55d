/*
 * Provides a splash window that stays on top and remembers a click, and paints the picture for it.
 * createSplashPixmap() loads the file or draws a framed substitute, then adds the version text
 * and, on request, a button picture; the caller owns the returned pixmap. The button is only
 * painted: a press anywhere on the splash sets clicked.
 */
#include "SplashScreen.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

WZSplashScreen::WZSplashScreen(const QPixmap& picture, Qt::WindowFlags flags)
    : QSplashScreen(picture, flags | Qt::WindowStaysOnTopHint)
{
}

void WZSplashScreen::mousePressEvent(QMouseEvent* event)
{
    // Set first, because the base handler hides the splash.
    clicked = true;
    QSplashScreen::mousePressEvent(event);
}

namespace {

// A grey push button labelled OK, 40 x 28 (our own drawing).
QPixmap okButtonPicture()
{
    QPixmap pixmap(40, 28);
    pixmap.fill(QColor(192, 192, 192));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, 39, 0);
    painter.drawLine(0, 0, 0, 27);
    painter.setPen(QColor(64, 64, 64));
    painter.drawLine(39, 0, 39, 27);
    painter.drawLine(0, 27, 39, 27);
    painter.setPen(Qt::black);
    QFont font("Helvetica", 9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 40, 28), Qt::AlignCenter, "OK");
    return pixmap;
}

}  // namespace

QPixmap* createSplashPixmap(const std::string& versionText, bool withOkPicture, const char* picturePath)
{
    const QString text = "v" + QString::fromLatin1(versionText.c_str());
    auto* picture = new QPixmap(QString::fromUtf8(picturePath ? picturePath : ""));
    // A null path or a file that cannot be loaded gives a width of 0.
    if (picture->width() == 0) {
        *picture = QPixmap(400, 300);
        picture->fill(Qt::white);
        // This painter must end with the block, since a pixmap takes one painter at a time.
        QPainter frame(picture);
        frame.setPen(Qt::black);
        frame.drawLine(0, 0, 0, 299);
        frame.drawLine(0, 0, 399, 0);
        frame.drawLine(399, 0, 399, 299);
        frame.drawLine(0, 299, 399, 299);
    }
    const int W = picture->width();
    const int H = picture->height();
    QPainter painter(picture);
    QFont font("Helvetica", 11, 63, false);
    painter.setFont(font);
    painter.setPen(QColor(152, 32, 30));
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text);
    // Right-aligned with a margin of 5: a text 60 wide on a picture 400 wide starts at 335.
    painter.drawText(W - w - 5, splashTextBaseline(H), text);
    // The button is 40 wide, so it starts 20 left of the middle, at 180 for a width of 400. Its
    // top is fixed: a picture needs 233 rows to show it whole.
    if (withOkPicture)
        painter.drawPixmap(W / 2 - 20, 205, okButtonPicture());
    return picture;
}
