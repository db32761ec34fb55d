/*
 * Builds the start-up picture: buildSplashPixmap loads or draws the background and writes
 * splashText over it, and the widget class sets its own font. registerProcessorResources has to
 * run before a path beginning with ":/" is loaded, or the pixmap comes back null and the drawn
 * frame takes its place.
 */
#include "SplashScreen.h"

#include <QFont>
#include <QtGlobal>
#include <QPainter>

WZSplashScreen::WZSplashScreen(const QPixmap& picture, Qt::WindowFlags flags) : QSplashScreen(picture, flags)
{
    QFont font("Arial", 8, QFont::Normal, false);
    setFont(font);
}

void registerProcessorResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The pictures sit in this library's resource set, which a static
    // library does not register by itself.
    Q_INIT_RESOURCE(ferrowin);
}

QString splashText(const std::string& versionText)
{
    return QString::fromLatin1(("v" + versionText +
                                " Ferrowin scan processor\n Copyright the Ferrowin developers\n All rights reserved")
                                   .c_str());
}

QPixmap buildSplashPixmap(const std::string& picturePath, const std::string& versionText)
{
    QPixmap picture(QString::fromLatin1(picturePath.c_str()));
    if (picture.isNull()) {
        picture = QPixmap(405, 305);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawLine(0, 0, 0, 299);
        painter.drawLine(0, 0, 399, 0);
        painter.drawLine(399, 0, 399, 299);
        painter.drawLine(0, 299, 399, 299);
    }
    // The painter of the frame ended with its block; a pixmap takes only one active painter at a
    // time.
    QPainter painter(&picture);
    painter.setFont(QFont("Helvetica", 8, QFont::Normal));
    painter.setPen(QColor(150, 32, 30));
    painter.drawText(QRect(50, 235, 350, 60), Qt::AlignRight, splashText(versionText));
    return picture;
}
