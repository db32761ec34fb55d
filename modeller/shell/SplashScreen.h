#pragma once
// The splash screen at start-up and the about box: the program's picture with
// "v" and the version written in its lower right corner.

#include <QPixmap>
#include <QSplashScreen>

#include <string>

class WZSplashScreen : public QSplashScreen {
public:
    // Always stays on top of the other windows.
    explicit WZSplashScreen(const QPixmap& picture, Qt::WindowFlags flags = {});
    bool clicked = false;

protected:
    // Sets clicked, then the base handling hides the window.
    void mousePressEvent(QMouseEvent* event) override;
};

// The program's splash picture, embedded in the program.
inline constexpr const char* splashPictureResource = ":/pictures/PyxSplash.png";

// The splash picture with the version line; withOkPicture adds the OK button
// picture (the about box). Without the picture a framed white one takes its
// place. The caller owns the result.
QPixmap* createSplashPixmap(const std::string& versionText, bool withOkPicture,
                            const char* picturePath = splashPictureResource);
// Where the version line's last pixel column and baseline fall on a picture of that size.
inline int splashTextBaseline(int height) { return height - 38; }
