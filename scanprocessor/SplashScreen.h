#pragma once

#include <QPixmap>
#include <QSplashScreen>

#include <string>

// The splash shown while the scan processor starts.
class WZSplashScreen : public QSplashScreen {
    Q_OBJECT
public:
    explicit WZSplashScreen(const QPixmap& picture, Qt::WindowFlags flags = Qt::WindowFlags());
};

// "v" + version + the product notice, drawn at the lower right of the
// picture; a white framed 405 x 305 picture when the file gives none.
QPixmap buildSplashPixmap(const std::string& picturePath, const std::string& versionText);
// Registers the compiled-in pictures (splash, window icon) once; the window
// and the start-up call it before they load one.
void registerProcessorResources();
// The text drawn on the picture.
QString splashText(const std::string& versionText);
