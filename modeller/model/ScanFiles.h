#pragma once
// Scan files entering a model: the order in which a list of scan files is
// added (by the number their names end in).

#include <QStringList>

// Sorts the paths by the integer value of the trailing digits of their base
// names (0 without any) when no two share a value; otherwise leaves them.
void sortByTrailingNumber(QStringList& paths);
