#pragma once
#include "NoticeText.h"
