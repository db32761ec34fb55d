/*
 * Keeps one process-wide set of branding values (company, contact, notice line, two colours, logo)
 * and stamps them into the lower right of a picture. The stamp reads the shared object when it is
 * drawn, so values have to be set before that call. Its rectangles come from a separate function
 * that does arithmetic only, fed with the scaled logo and the measured text.
 */
#include "BrandingInfo.h"

#include "core/NativeFile.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <ctime>

const char* const BrandingInfo::defaultCompany = "Pyx Systems";
const char* const BrandingInfo::defaultContact = "www.pyxsystems.example";

namespace {

// Each byte becomes one character, so a multi-byte UTF-8 letter comes out as several.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}  // namespace

QImage BrandingInfo::defaultLogo()
{
    QImage logo(QStringLiteral(":/Icons/Pyx_Ferrowin_Logo.png"));
    if (!logo.isNull())
        return logo;
    // A simple mark: a red disc with a white ring on a clear ground.
    logo = QImage(128, 128, QImage::Format_ARGB32);
    // A new QImage's pixels are uninitialised, so the ground has to be cleared before the disc is
    // drawn.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 31, 30));
    painter.drawEllipse(QRect(4, 4, 120, 120));
    painter.setPen(QPen(Qt::white, 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(30, 30, 68, 68));
    return logo;
}

BrandingInfo::BrandingInfo()
{
    reset(true);
}

void BrandingInfo::reset(bool defaults)
{
    const long long seconds = static_cast<long long>(std::time(nullptr));
    // Whole mean years of 365.25 days since 1970: 1735668000 s / 31557600 = 55 gives 2025, one
    // second less 2024. The change can thus fall some hours away from midnight at New Year.
    yearText = std::to_string(seconds / 31557600 + 1970);
    if (defaults) {
        companyText = defaultCompany;
        contactText = defaultContact;
        logoPicture = defaultLogo();
        text = 0xB0961F1E;
        box = 0xB0FFFFFF;
    }
    // Built here from the current company; company() changes only its own text, so reset(false)
    // must follow it to renew this line while keeping the other settings.
    notice = "Copyright " + yearText + " " + companyText;
}

// An empty optional only reads. The reference is to the member itself, so a later set shows
// through it.
const std::string& BrandingInfo::company(const std::optional<std::string>& value)
{
    if (value)
        companyText = *value;
    return companyText;
}

const std::string& BrandingInfo::contact(const std::optional<std::string>& value)
{
    if (value)
        contactText = *value;
    return contactText;
}

uint32_t BrandingInfo::textColour(std::optional<uint32_t> value)
{
    if (value)
        text = *value;
    return text;
}

uint32_t BrandingInfo::boxColour(std::optional<uint32_t> value)
{
    if (value)
        box = *value;
    return box;
}

void BrandingInfo::setLogo(const std::string& path)
{
    QFile file;
    // Cleared first, so a file that can't be opened or decoded leaves no logo, not the former one.
    logoPicture = QImage();
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return;
    logoPicture.load(&file, nullptr);
}

BrandingInfo& brandingInfo()
{
    static BrandingInfo info;
    return info;
}

// With b = 3 the pen s is 6, h 3 and t 6. Each fill starts h inside its frame and is t smaller, so
// it meets the inner edge of the stroke and the translucent colour isn't laid twice.
BrandingStampLayout brandingStampLayout(int W, int H, const QImage& logo, int textWidth, int lineSpacing, int b)
{
    BrandingStampLayout l;
    l.s = b > 0 ? 2 * b : 1;
    l.h = (l.s + 1) / 2;
    l.t = b > 0 ? l.s : 2;
    l.logoWidth = logo.width();
    l.logoHeight = logo.height();
    l.textWidth = textWidth;
    l.textHeight = 2 * lineSpacing;
    const int s = l.s, h = l.h, t = l.t, lw = l.logoWidth, lh = l.logoHeight, tw = textWidth, d = l.textHeight;
    const int u = lh + s + 40;
    // Centres the text box on the logo's height; negative when the text is taller or there is no
    // logo.
    const int v = (lh - d) / 2;
    l.logoFrame = QRect(W - s - lw, H - u, t + lw, lh);
    l.logoFill = QRect(W - s - lw + h, H - u + h, lw, lh - t);
    l.textFrame = QRect(W - 3 * s - tw - lw, H - u + v, tw, d);
    l.textFill = QRect(W - 2 * s - tw - h - lw, H - u + v + h, tw - t, d - t);
    l.logoCorner = QPoint(W - s - lw, H - u);
    return l;
}

// Returns 1 once drawn, or -1 with the picture untouched.
int drawBrandingStamp(QImage& picture, const std::string& name, int a, int b)
{
    if (picture.isNull() || a < 1 || b < 0)
        return -1;
    BrandingInfo& branding = brandingInfo();
    const int W = picture.width(), H = picture.height();
    const uint32_t boxValue = branding.boxColour();
    const QColor boxColour(int((boxValue >> 16) & 0xFF), int((boxValue >> 8) & 0xFF), int(boxValue & 0xFF),
                           int(boxValue >> 24));
    const uint32_t textValue = branding.textColour();
    const QColor textColour(int((textValue >> 16) & 0xFF), int((textValue >> 8) & 0xFF), int(textValue & 0xFF));

    // The logo fits a square of 1/a of the width: 4000 pixels and a = 10 give 400, and text 80
    // pixels high for a square logo. A picture narrower than a gets none.
    const int e = W / a;
    QImage logo = branding.logo();
    if (!logo.isNull())
        logo = e > 0 ? logo.scaled(e, e, Qt::KeepAspectRatio, Qt::FastTransformation) : QImage();

    QFont font(QStringLiteral("Airal"));
    if (logo.height() / 5 > 0)
        font.setPixelSize(logo.height() / 5);
    const QFontMetrics metrics(font);
    const QString first = latin1(name) + QLatin1Char(' ') + latin1(branding.noticeLine());
    const QString second = latin1(branding.contact());
    const BrandingStampLayout l =
        brandingStampLayout(W, H, logo, metrics.horizontalAdvance(first), metrics.lineSpacing(), b);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen frame(boxColour, l.s);
    frame.setJoinStyle(Qt::RoundJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    // Boxes go first, as their colour would otherwise tint the logo and text.
    painter.drawRect(l.logoFrame);
    painter.fillRect(l.logoFill, boxColour);
    painter.drawRect(l.textFrame);
    painter.fillRect(l.textFill, boxColour);
    painter.setPen(textColour);
    if (!logo.isNull())
        painter.drawImage(l.logoCorner, logo);
    painter.setFont(font);
    painter.drawText(l.textFrame, Qt::AlignRight, first + QLatin1Char('\n') + second);
    return 1;
}
