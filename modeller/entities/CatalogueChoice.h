#pragma once
// The choice lists of the standards tables. Each lists entries (one text a
// row) and answers the chosen row, or -1 when cancelled; when no lister is
// installed the standards tables count as unavailable.

#include <string>

struct CatalogueChoice {
    std::string category;  // filter of the list
    double low = 0;
    double high = 0;
};
using CatalogueLister = bool (*)(const CatalogueChoice& filter, std::string& chosen);
CatalogueLister setCatalogueLister(CatalogueLister lister);

// "Select (double-click) the desired element from the list.": the chosen
// element's name, empty after "Fitting cancelled." (tables unavailable or
// the list cancelled).
std::string chooseCatalogueElement(const CatalogueChoice& filter);
// The diameter of a sphere chosen from the sphere category (4, 37.5); false
// with the status told when the tables are unavailable, the list was
// cancelled, no diameter reads from the choice, or it is zero.
bool chooseSphere(double& diameter);
