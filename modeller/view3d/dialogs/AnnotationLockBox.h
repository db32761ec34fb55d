#pragma once
// The box shown while another window or copy of the program holds the
// annotations' lock: the window stays responsive and the user may give up
// waiting ("&Cancel"). Installed in the annotation store's wait hooks.

void installAnnotationLockBox();
