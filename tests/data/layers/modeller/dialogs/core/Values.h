#pragma once
// Plain values a dialog edits.
struct Values {
    int count = 0;
};
