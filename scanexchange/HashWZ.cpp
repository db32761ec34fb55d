/*
 * Instantiates the grid here once for both record types.
 */
#include "HashWZ.h"

template class HashWZ<Xpoint>;
template class HashWZ<Npoint>;
