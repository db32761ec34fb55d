#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

// The branding of the pictures the scan processor saves for the user: a
// logo, a company, a contact, a notice line with the year, and the colours
// of the stamp's text and boxes. One per process.
class BrandingInfo {
public:
    BrandingInfo();

    void reset(bool defaults);
    const std::string& company(const std::optional<std::string>& text = std::nullopt);
    const std::string& contact(const std::optional<std::string>& text = std::nullopt);
    const std::string& noticeLine() const { return notice; }
    const std::string& year() const { return yearText; }
    uint32_t textColour(std::optional<uint32_t> value = std::nullopt);
    uint32_t boxColour(std::optional<uint32_t> value = std::nullopt);
    QImage logo() const { return logoPicture; }
    void setLogo(const std::string& path);

    static const char* const defaultCompany;
    static const char* const defaultContact;
    // The logo of our own, drawn when the resource picture is not linked in.
    static QImage defaultLogo();

private:
    QImage logoPicture;
    uint32_t text = 0xB0961F1E;
    uint32_t box = 0xB0FFFFFF;
    std::string companyText, contactText, notice, yearText;
};

BrandingInfo& brandingInfo();

// The framed logo and the framed two-line text in the picture's bottom-right
// corner; 1, or -1 (nothing drawn) for an empty picture, a logo divisor below
// 1 or a frame size below 0.
int drawBrandingStamp(QImage& picture, const std::string& name, int logoDivisor, int frameSize);

// The rectangles of the stamp, for the stamp and its tests.
struct BrandingStampLayout {
    int s = 0, h = 0, t = 0;
    int logoWidth = 0, logoHeight = 0;
    int textWidth = 0, textHeight = 0;
    QRect logoFrame, logoFill, textFrame, textFill;
    QPoint logoCorner;
};
BrandingStampLayout brandingStampLayout(int width, int height, const QImage& scaledLogo, int textWidth, int lineSpacing,
                                        int frameSize);
