#include "scanprocessor/BrandingInfo.h"
#include "scanprocessor/tests/ProcessorTestApp.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(BrandingStamp, DefaultsCarryTheYearTheCompanyAndTheColours)
{
    processorTestApplication();
    BrandingInfo& b = brandingInfo();
    const std::string year = std::to_string(static_cast<long long>(std::time(nullptr)) / 31557600 + 1970);
    EXPECT_EQ(b.year(), year);
    EXPECT_NE(b.noticeLine().find(year), std::string::npos);
    EXPECT_NE(b.noticeLine().find(BrandingInfo::defaultCompany), std::string::npos);
    EXPECT_EQ(b.textColour(), 0xB0961F1Eu);
    EXPECT_EQ(b.boxColour(), 0xB0FFFFFFu);
    EXPECT_FALSE(b.logo().isNull());

    // The company alone leaves the notice line; a reset rebuilds it.
    b.company(std::string("Other Works"));
    EXPECT_EQ(b.noticeLine().find("Other Works"), std::string::npos);
    b.reset(false);
    EXPECT_NE(b.noticeLine().find("Other Works"), std::string::npos);
    b.reset(true);
    EXPECT_EQ(b.company(), BrandingInfo::defaultCompany);
}

TEST(BrandingStamp, RectanglesFollowTheFrameSize)
{
    const QImage logo(40, 40, QImage::Format_ARGB32);
    // a = 25, b = 10 on a 1000-pixel picture: s 20, h 10, t 20, the logo
    // frame 60 pixels above the bottom edge.
    const BrandingStampLayout l = brandingStampLayout(1000, 800, logo, 300, 8, 10);
    EXPECT_EQ(l.s, 20);
    EXPECT_EQ(l.h, 10);
    EXPECT_EQ(l.t, 20);
    EXPECT_EQ(l.logoFrame, QRect(1000 - 20 - 40, 800 - 100, 60, 40));
    EXPECT_EQ(l.logoFrame.bottom() + 1, 800 - 60);
    EXPECT_EQ(l.logoFill, QRect(950, 710, 40, 20));
    EXPECT_EQ(l.textFrame, QRect(1000 - 60 - 300 - 40, 700 + 12, 300, 16));
    EXPECT_EQ(l.textFill, QRect(1000 - 40 - 300 - 10 - 40, 700 + 12 + 10, 280, -4));

    const BrandingStampLayout thin = brandingStampLayout(1000, 800, logo, 300, 8, 0);
    EXPECT_EQ(thin.s, 1);
    EXPECT_EQ(thin.h, 1);
    EXPECT_EQ(thin.t, 2);
}

TEST(BrandingStamp, DrawsInTheCornerAndRefusesBadArguments)
{
    processorTestApplication();
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::black);
    EXPECT_EQ(drawBrandingStamp(picture, "scan01.wzc", 0, 10), -1);
    EXPECT_EQ(drawBrandingStamp(picture, "scan01.wzc", 25, -1), -1);
    QImage empty;
    EXPECT_EQ(drawBrandingStamp(empty, "scan01.wzc", 25, 10), -1);
    EXPECT_EQ(picture.pixel(10, 10), qRgb(0, 0, 0)) << "nothing drawn";

    ASSERT_EQ(drawBrandingStamp(picture, "scan01.wzc", 25, 10), 1);
    // The logo frame lies 60 pixels above the bottom, the top left untouched.
    EXPECT_NE(picture.pixel(1000 - 25, 500 - 60 - 20), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(999, 499), qRgb(0, 0, 0));

    // A picture narrower than the divisor: no logo, frames and text still drawn.
    QImage narrow(20, 200, QImage::Format_RGB32);
    narrow.fill(Qt::black);
    EXPECT_EQ(drawBrandingStamp(narrow, "x.wzc", 25, 0), 1);
}

}  // namespace
