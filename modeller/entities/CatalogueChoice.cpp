/*
 * Offers the two catalogue choices, a named element and a sphere diameter, through one
 * process-wide lister callback. Each call prompts on the status line, hands the lister a filter
 * and turns a missing or cancelled lister into a status message and an empty or false answer.
 */
#include "CatalogueChoice.h"

#include "modeller/shell/MainWindowServices.h"

#include <cmath>
#include <cstdlib>

namespace {
CatalogueLister installedLister = nullptr;
}  // namespace

CatalogueLister setCatalogueLister(CatalogueLister lister)
{
    CatalogueLister previous = installedLister;
    installedLister = lister;
    return previous;
}

std::string chooseCatalogueElement(const CatalogueChoice& filter)
{
    showStatusMessage("Select (double-click) the desired element from the list.");
    std::string chosen;
    if (installedLister == nullptr || !installedLister(filter, chosen) || chosen.empty()) {
        showStatusMessage("Fitting cancelled.");
        return {};
    }
    return chosen;
}

bool chooseSphere(double& diameter)
{
    showStatusMessage("Select (double-click) the desired Sphere from the list.");
    CatalogueChoice filter;
    filter.category = "4";
    filter.low = 37.5;
    filter.high = 37.5;
    std::string chosen;
    const char* notSelected = "Sphere not selected! Sphere fitting cancelled.";
    if (installedLister == nullptr || !installedLister(filter, chosen)) {
        showStatusMessage(notSelected);
        return false;
    }
    char* end = nullptr;
    // strtod reads only the leading number, so "37.5 mm" gives 37.5; text without one leaves end
    // at the start. The finite test also turns away "inf" and "nan", which strtod accepts.
    const double value = std::strtod(chosen.c_str(), &end);
    if (end == chosen.c_str() || !std::isfinite(value)) {
        showStatusMessage(notSelected);
        return false;
    }
    if (value == 0.0) {
        showStatusMessage("Diameter is zero! Sphere fitting cancelled.");
        return false;
    }
    diameter = value;
    return true;
}
