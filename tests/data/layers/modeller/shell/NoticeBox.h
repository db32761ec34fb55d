#pragma once
#include "Notice.h"
