#include "ProgramFonts.h"

#include "RunLog.h"

#include <QFontDatabase>

#include <array>

QFont* programFont = nullptr;
QFont* programSmallFont = nullptr;

namespace {

QStringList toolkitScalableFamilies()
{
    QStringList scalable;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isSmoothlyScalable(family, "Normal"))
            scalable << family;
    return scalable;
}

ScalableFamiliesEntry familiesEntry = toolkitScalableFamilies;

}  // namespace

ScalableFamiliesEntry setScalableFamiliesEntry(ScalableFamiliesEntry entry)
{
    ScalableFamiliesEntry previous = familiesEntry;
    familiesEntry = entry ? entry : toolkitScalableFamilies;
    return previous;
}

int chooseFont(QFontDatabase& /*database*/, QFont& out, int pointSize) { return chooseFont(out, pointSize); }

int chooseFont(QFont& out, int pointSize)
{
    static constexpr std::array<const char*, 8> preferred = {
        "Helvetica", "Times", "Messenger", "Courier [Adobe]", "Palatino", "Djb", "Univers", "Arial"};
    const QStringList families = familiesEntry();
    std::vector<QFont> scalable;
    int n = 0;
    for (const QString& family : families) {
        scalable.emplace_back(family, pointSize, QFont::Normal, false);
        runLog << "Smoothly scalable font " << ++n << " = " << family.toStdString() << std::endl;
    }
    runLog << "We have a total of " << scalable.size() << " scalable fonts to pick from." << std::endl;
    for (const char* name : preferred) {
        const QFont wanted(QString::fromLatin1(name), pointSize, QFont::Normal, false);
        for (const QFont& font : scalable) {
            if (font == wanted) {
                // 50 is the normal weight on the program's old scale.
                runLog << "MATCH!! : " << font.family().toStdString() << "; " << 50 << "; " << font.pointSize()
                       << std::endl;
                out = font;
                return 0;
            }
        }
    }
    runLog << "COULD NOT FIND ANY OF OUR PREFERRED FONTS ON THE SYSTEM: WILL USE FONT CLOSEST TO HELVETICA"
           << std::endl;
    out = QFont("Helvetica", pointSize, QFont::Normal, false);
    return 1;
}

void createProgramFonts()
{
    freeProgramFonts();
    programFont = new QFont();
    chooseFont(*programFont, 11);
    programSmallFont = new QFont(*programFont);
    programSmallFont->setPointSize(8);
}

void freeProgramFonts()
{
    delete programFont;
    programFont = nullptr;
    delete programSmallFont;
    programSmallFont = nullptr;
}
